#include "cli/commands/command_set.h"
#include "cli/exit_codes.h"
#include "transfer/direct_commands.h"

#include <CLI/CLI.hpp>

namespace zelt::cli {

void AddChangeModeCommand(CommandSet& commands) {
  commands.Add("change-mode", "\"Change Mode\": switches the printer's mode",
               [](CommandEnv& env) { return ExitCodeFor(ChangeMode(env.host)); });
}

}  // namespace zelt::cli
