#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/cli_system.h"
#include "cli/commands/command_set.h"
#include "cli/global_options.h"
#include "cli/line/line_board.h"
#include "cli/line/line_traces.h"
#include "cli/progress_display.h"
#include "port/settings.h"

namespace zelt::cli {

// The files of a run, each read once and handed to every printer's job read-only.
// A file that cannot be read fails every job with the same message.
class SharedFiles {
 public:
  // The file read once (at most `limit` bytes, LoadWholeFile's rules) and kept for every
  // later worker; a failure is kept too, so each worker reports the same reason.
  std::shared_ptr<const std::vector<std::uint8_t>> Get(const std::string& path, std::int64_t limit,
                                                       const std::function<bool()>& stopRequested);

  // Told of each file the first time it is read whole (the dashboard shows the job's file).
  void SetReadObserver(std::function<void(const std::string&, const std::vector<std::uint8_t>&)> observer) {
    readObserver_ = std::move(observer);
  }

 private:
  std::mutex mutex_;
  std::function<void(const std::string&, const std::vector<std::uint8_t>&)> readObserver_;
  std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> files_;
  std::map<std::string, std::string> failures_;
};

// What every printer's worker shares; read-only once the workers run (the board and
// the files guard themselves).
struct LineJob {
  const CommandAction& action;
  const GlobalOptions& options;
  const Settings& settings;
  const CliSystem& system;
  LineBoard& board;
  SharedFiles& files;
  ProgressMode progressMode = ProgressMode::None;  // Json: the job's progress objects
  std::string standardInput;                       // what `send` reads without lines
  std::function<bool()> stopRequested;             // Ctrl-C or another printer's failure
  LineTraces* traces = nullptr;                    // --trace DIR
};

// Runs the command once on printer `index`, with a host and a link of its own, and
// returns how it ended (Done, Failed or Stopped). Never throws.
PrinterState RunPrinterJob(const LineJob& job, std::size_t index);

}  // namespace zelt::cli
