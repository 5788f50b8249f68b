#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace zelt::cli {

// The options of a run that serves several printers.
struct LineOptions {
  std::vector<std::string> ports;  // every --port, in order
  std::string printersFile;        // --printers
  bool failFast = false;
  std::string logDir;
  bool station = false;
  std::string dashboard;                    // --dashboard [HOST:]PORT; empty: none
  std::string dashboardToken;               // --dashboard-token
  std::string dashboardTokenFile;           // --dashboard-token-file
  std::vector<std::string> dashboardHosts;  // --dashboard-host, each

  // True when the run is not the plain one-printer run.
  // A dashboard shows one printer as a bench of one.
  bool Active() const {
    return ports.size() > 1 || !printersFile.empty() || station || !logDir.empty() || !dashboard.empty();
  }
};

// --printers, --fail-fast, --log-dir, --station and the dashboard's; --port stays with the global options.
void AddLineOptions(CLI::App& app, LineOptions& options);

}  // namespace zelt::cli
