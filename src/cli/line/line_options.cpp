#include "cli/line/line_options.h"

#include <CLI/CLI.hpp>

namespace zelt::cli {

void AddLineOptions(CLI::App& app, LineOptions& options) {
  app.add_option("--printers", options.printersFile,
                 "Serve every printer FILE names, one a line: LABEL ENTRY [DEVICE] (# starts a comment)")
      ->type_name("FILE");
  app.add_flag("--fail-fast", options.failFast,
               "With several printers: stop the others at the first failure (default: they go on)");
  app.add_option("--log-dir", options.logDir,
                 "Append a log per printer (LABEL.log) and a summary per run (summary.log) in DIR")
      ->type_name("DIR")
      ->check(CLI::Validator(
          [](std::string& dir) {
            return dir.empty() ? std::string("names no folder (give DIR)") : std::string();
          },
          ""));
  app.add_flag("--station", options.station,
               "Wait for each printer to appear, run the job, wait for it to go away, and start over "
               "until Ctrl-C; counts passes and failures per printer");
}

}  // namespace zelt::cli
