#pragma once

#include <functional>
#include <string>

#include "cli/cli_system.h"
#include "cli/commands/command_set.h"
#include "cli/global_options.h"
#include "cli/line/line_traces.h"
#include "line/line_board.h"
#include "line/line_worker.h"
#include "port/settings.h"

namespace zelt::cli {

// What every printer's host on the command line shares.
struct CliSessionSetup {
  const GlobalOptions& options;
  const CliSystem& system;
  LineBoard& board;
  std::function<bool()> stopRequested;  // Ctrl-C or another printer's failure
  LineTraces* traces = nullptr;         // --trace DIR
};

// The command line's host for each printer of a line: a LineJobHost that nobody answers
// ("Retry again?" follows --cts-timeout), its messages and progress on the printer's
// row, its bytes in the printer's trace.
PrinterSessions CliPrinterSessions(const CliSessionSetup& setup);

// The parsed command as a line's job: each printer runs it with its own host, `send`
// reading `standardInput` (read once for every printer).
PrinterJob CommandPrinterJob(const CommandAction& action, const GlobalOptions& options,
                             const Settings& settings, Clock& clock, std::string standardInput,
                             std::function<bool()> stopRequested);

}  // namespace zelt::cli
