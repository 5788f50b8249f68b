/*
 * Compares the arguments after the program name, exactly and case-sensitively, until one matches.
 */
#include "app/core/line_option.h"

#include <string_view>

namespace zelt::app {

bool AsksForLineWindow(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--line") return true;
  }
  return false;
}

}  // namespace zelt::app
