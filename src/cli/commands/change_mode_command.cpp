#include "cli/commands/command_jobs.h"
#include "cli/commands/command_set.h"
#include "cli/commands/file_job.h"
#include "transfer/direct_commands.h"

#include <CLI/CLI.hpp>

namespace zelt::cli {

int RunChangeModeJob(CommandEnv& env) {
  return RunDirectJob(env, [&env] { return ChangeMode(env.host); });
}

void AddChangeModeCommand(CommandSet& commands) {
  commands.Add("change-mode", "\"Change Mode\": switches the printer's mode", RunChangeModeJob);
}

}  // namespace zelt::cli
