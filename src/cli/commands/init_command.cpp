#include "command_set.h"
#include "direct_commands.h"
#include "exit_codes.h"

#include <CLI/CLI.hpp>

namespace zelt::cli {

void AddInitCommand(CommandSet& commands) {
  commands.Add("init", "\"Initializing the Printer\": sends ^default",
               [](CommandEnv& env) { return ExitCodeFor(InitializePrinter(env.host)); });
}

}  // namespace zelt::cli
