#pragma once

#include <string>
#include <vector>

#include "cli/cli_system.h"
#include "cli/commands/command_set.h"
#include "cli/global_options.h"
#include "cli/line/line_options.h"
#include "line/printer_spec.h"

namespace CLI {
class App;
}

namespace zelt::cli {

// The commands that talk to no printer; they run once whatever the printers named.
bool CommandUsesPrinter(const std::string& name);

// The printers of a line, read and checked before anything else of the run: the
// options that exclude each other, the printers file, a printer named twice, a
// station's devices. `problem` (a usage error) is empty when the line can run.
struct LineUsage {
  std::vector<PrinterSpec> printers;
  std::string problem;
};
LineUsage CheckLineUsage(const CLI::App& app, const GlobalOptions& options, const LineOptions& line,
                         const CliSystem& system);

// A parsed command line that names several printers, a printers file, a station or a
// log folder, or asks for a dry run, its printers checked by CheckLineUsage: runs the
// line, or plans it.
int RunLineCommand(const CLI::App& app, const CommandAction& action, const GlobalOptions& options,
                   const LineOptions& line, std::vector<PrinterSpec> printers, int argc,
                   const char* const* argv, const CliSystem& system);

}  // namespace zelt::cli
