#include "cli/commands/command_set.h"
#include "cli/commands/file_job.h"
#include "transfer/direct_commands.h"

#include <CLI/CLI.hpp>

namespace zelt::cli {

void AddInitCommand(CommandSet& commands) {
  commands.Add("init", "\"Initializing the Printer\": sends ^default", [](CommandEnv& env) {
    return RunDirectJob(env, [&env] { return InitializePrinter(env.host); });
  });
}

}  // namespace zelt::cli
