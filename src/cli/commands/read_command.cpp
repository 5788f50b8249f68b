/*
 * Registers the read command, which turns a word into a ReadSequence for RunReadJob.
 */
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/commands/command_set.h"
#include "jobs/printer_jobs.h"

namespace zelt::cli {

void AddReadCommand(CommandSet& commands) {
  auto which = std::make_shared<std::string>();
  CLI::App* read =
      commands.Add("read", "\"continue read\" (start) or \"Stop Read\" (stop)", [which](CommandEnv& env) {
        // Any word but "start" would mean Stop here. The option's check below admits just the two
        // words, so no other arrives.
        const ReadSequence sequence = *which == "start" ? ReadSequence::Start : ReadSequence::Stop;
        return RunReadJob(env.host, sequence);
      });
  read->add_option("SEQUENCE", *which, "start: 10 04 0D, then r l CR; stop: CR")
      ->required()
      ->check(CLI::IsMember({"start", "stop"}));
}

}  // namespace zelt::cli
