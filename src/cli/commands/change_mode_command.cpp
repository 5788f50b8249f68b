/*
 * Registers the change-mode subcommand, which takes no arguments, check or input files and returns
 * RunChangeModeJob's exit status.
 */
#include "cli/commands/command_set.h"
#include "jobs/printer_jobs.h"

#include <CLI/CLI.hpp>

namespace zelt::cli {

void AddChangeModeCommand(CommandSet& commands) {
  commands.Add("change-mode", "\"Change Mode\": switches the printer's mode",
               [](CommandEnv& env) { return RunChangeModeJob(env.host); });
}

}  // namespace zelt::cli
