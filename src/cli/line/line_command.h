#pragma once

#include "cli/cli_system.h"
#include "cli/commands/command_set.h"
#include "cli/global_options.h"
#include "cli/line/line_options.h"

namespace CLI {
class App;
}

namespace zelt::cli {

// The commands that talk to no printer; they run once whatever the printers named.
bool CommandUsesPrinter(const std::string& name);

// A parsed command line that names several printers, a printers file, a station or a
// log folder, or asks for a dry run: checks the printers (a usage error exits 2) and
// runs the line, or plans it.
int RunLineCommand(const CLI::App& app, const CommandAction& action, const GlobalOptions& options,
                   const LineOptions& line, int argc, const char* const* argv, const CliSystem& system);

}  // namespace zelt::cli
