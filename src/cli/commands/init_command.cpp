#include "cli/commands/command_jobs.h"
#include "cli/commands/command_set.h"
#include "cli/commands/file_job.h"
#include "transfer/direct_commands.h"

#include <CLI/CLI.hpp>

namespace zelt::cli {

int RunInitJob(CommandEnv& env) {
  return RunDirectJob(env, [&env] { return InitializePrinter(env.host); });
}

void AddInitCommand(CommandSet& commands) {
  commands.Add("init", "\"Initializing the Printer\": sends ^default", RunInitJob);
}

}  // namespace zelt::cli
