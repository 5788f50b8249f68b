/*
 * Declares the options of a run of several printers with CLI11 and ties each to a field of
 * LineOptions. Values with a check are tested while the line is parsed, so a bad address, token or
 * host name is refused there, and the dashboard's further options are refused without --dashboard.
 */
#include "cli/line/line_options.h"

#include <CLI/CLI.hpp>

#include "dashboard/dashboard_access.h"
#include "dashboard/token_source.h"

namespace zelt::cli {

// CLI11 keeps references to these fields and fills them at parsing, so `options` must outlive the
// parse.
void AddLineOptions(CLI::App& app, LineOptions& options) {
  app.add_option("--printers", options.printersFile,
                 "Serve every printer FILE names, one a line: LABEL ENTRY [DEVICE] (# starts a comment)")
      ->type_name("FILE");
  // Active() ignores this flag, and RunLine hands it to RunAllPrinters alone, not to a station.
  app.add_flag("--fail-fast", options.failFast,
               "With several printers: stop the others at the first failure (default: they go on)");
  app.add_option("--log-dir", options.logDir,
                 "Append a log per printer (LABEL.log) and a summary per run (summary.log) in DIR")
      ->type_name("DIR")
      ->check(CLI::Validator(
          [](std::string& dir) {
            // An empty text accepts the value. An empty folder has to be refused here, because
            // later code reads an empty logDir as "no log folder given" and would silently keep no
            // log.
            return dir.empty() ? std::string("names no folder (give DIR)") : std::string();
          },
          ""));
  app.add_flag("--station", options.station,
               "Wait for each printer to appear, run the job, wait for it to go away, and start over "
               "until Ctrl-C; counts passes and failures per printer");
  // The check drops the address it parsed; StartLineDashboard parses the same text again and calls
  // value() on the strength of this check.
  CLI::Option* dashboard =
      app.add_option("--dashboard", options.dashboard,
                     "Serve the run as a page and a JSON API while it lasts, on PORT of this machine or on "
                     "HOST:PORT (another address than loopback needs a token)")
          ->type_name("[HOST:]PORT")
          ->check(CLI::Validator(
              [](std::string& text) { return dashboard::ParseDashboardAddress(text).problem; }, ""));
  CLI::Option* token =
      app.add_option("--dashboard-token", options.dashboardToken,
                     "The token the dashboard asks for (as Authorization: Bearer, or ?token= once); "
                     "without it (or --dashboard-token-file, or ZELT_DASHBOARD_TOKEN) a dashboard off "
                     "loopback makes one and prints it. Other users can read a command line: prefer the file")
          ->type_name("TOKEN")
          ->check(CLI::Validator([](std::string& text) { return dashboard::TokenProblem(text); }, ""))
          ->needs(dashboard);
  // The check keeps only the problem, not the token: the path is stored and handed to ReadToken
  // when the dashboard starts.
  app.add_option("--dashboard-token-file", options.dashboardTokenFile,
                 "Read the dashboard's token from the first line of FILE")
      ->type_name("FILE")
      ->check(CLI::Validator([](std::string& path) { return dashboard::ReadTokenFile(path).problem; }, ""))
      ->needs(dashboard)
      ->excludes(token);
  // The vector field gathers repeated uses, and the check sees one name at a time.
  app.add_option("--dashboard-host", options.dashboardHosts,
                 "A further name (or address) the dashboard answers to, as a browser's Host header gives "
                 "it: its name in DNS or behind a reverse proxy (repeat for more). Requests naming any "
                 "other host are refused")
      ->type_name("NAME")
      ->check(CLI::Validator([](std::string& name) { return dashboard::HostNameProblem(name); }, ""))
      ->needs(dashboard);
}

}  // namespace zelt::cli
