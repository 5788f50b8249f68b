/*
 * Registers the init command, whose action passes the host to RunInitJob and returns its result.
 */
#include "cli/commands/command_set.h"
#include "jobs/printer_jobs.h"

#include <CLI/CLI.hpp>

namespace zelt::cli {

void AddInitCommand(CommandSet& commands) {
  commands.Add("init", "\"Initializing the Printer\": sends ^default",
               [](CommandEnv& env) { return RunInitJob(env.host); });
}

}  // namespace zelt::cli
