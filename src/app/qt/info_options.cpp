/*
 * Answers the options that just print text: a lone argument is compared with them, the reply goes
 * to the given stream and 0 is returned, while anything else returns nothing so that start-up goes
 * on.
 */
#include "app/qt/info_options.h"

#include <string_view>

namespace zelt::app::qt {

std::optional<int> AnswerInfoOption(int argc, const char* const* argv, std::ostream& out) {
  // argc counts the program name, so exactly one argument is answered; --help together with
  // another option is passed over.
  if (argc != 2) return std::nullopt;
  const std::string_view option = argv[1];
  if (option == "--version") {
    out << "zelt-download-tool " ZELT_VERSION "\n";
    return 0;
  }
  if (option == "--help" || option == "-h") {
    out << "Usage: zelt-download-tool [--help | --version | --line] [Qt options]\n"
           "The window of the ZELT Download Tool: sends firmware images, TrueType fonts, "
           "font code tables,\nraw files and one-line commands to a label printer over "
           "USB, the parallel port or a serial port.\n"
           "\n"
           "Options:\n"
           "  -h,--help     Print this help message and exit\n"
           "  --version     Display program version information and exit\n"
           "  --line        Open the production line: a bench or a station of printers\n"
           "                (F12 in the main window opens it beside the main window)\n"
           "\n"
           "Qt's own options (for example -platform NAME) are passed to Qt.\n";
    return 0;
  }
  // --line ends up here too, since it needs a window.
  return std::nullopt;
}

}  // namespace zelt::app::qt
