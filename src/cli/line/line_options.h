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

  // True when the run is not the plain one-printer run.
  bool Active() const { return ports.size() > 1 || !printersFile.empty() || station || !logDir.empty(); }
};

// --printers, --fail-fast, --log-dir and --station; --port stays with the global options.
void AddLineOptions(CLI::App& app, LineOptions& options);

}  // namespace zelt::cli
