#include "command_set.h"
#include "direct_commands.h"
#include "exit_codes.h"

#include <CLI/CLI.hpp>

namespace zelt::cli {

void AddChangeModeCommand(CommandSet& commands) {
  commands.Add("change-mode", "\"Change Mode\": switches the printer's mode",
               [](CommandEnv& env) { return ExitCodeFor(ChangeMode(env.host)); });
}

}  // namespace zelt::cli
