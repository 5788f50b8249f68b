#include "cli/line/line_options.h"

#include <CLI/CLI.hpp>

#include "cli/dashboard/dashboard_access.h"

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
  CLI::Option* dashboard =
      app.add_option("--dashboard", options.dashboard,
                     "Serve the run as a page and a JSON API while it lasts, on PORT of this machine or on "
                     "HOST:PORT (another address than loopback needs a token)")
          ->type_name("[HOST:]PORT")
          ->check(CLI::Validator([](std::string& text) { return ParseDashboardAddress(text).problem; }, ""));
  app.add_option("--dashboard-token", options.dashboardToken,
                 "The token the dashboard asks for (as Authorization: Bearer, or ?token= once); "
                 "without it a dashboard off loopback makes one and prints it")
      ->type_name("TOKEN")
      ->check(CLI::Validator([](std::string& token) { return TokenProblem(token); }, ""))
      ->needs(dashboard);
}

}  // namespace zelt::cli
