#pragma once

#include <string>
#include <vector>

#include "cli/cli_system.h"
#include "cli/commands/command_set.h"
#include "cli/global_options.h"
#include "cli/line/line_options.h"
#include "line/printer_spec.h"
#include "port/settings.h"

namespace zelt::cli {

struct LineRunRequest {
  const CommandAction& action;
  const GlobalOptions& options;
  const LineOptions& line;
  std::vector<PrinterSpec> printers;
  Settings settings;                // the file's, with the command line's time-outs over it
  std::string commandLine;          // for the logs
  bool readsStandardInput = false;  // the command reads standard input (send without lines)
  std::string command;              // its name: "firmware", "run" (the plan, the dashboard)
};

// Runs the command on every printer at once, each with a worker and a link of its own,
// shows their progress, prints the summary; with --station serves printer after
// printer until Ctrl-C. Returns 0 when every printer succeeded, 1 otherwise.
int RunLine(const LineRunRequest& request, const CliSystem& system);

}  // namespace zelt::cli
