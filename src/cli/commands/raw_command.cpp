/*
 * Registers the raw command, which sends one file through RunRawJob and reports its path as an
 * input.
 */
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands/command_set.h"
#include "jobs/printer_jobs.h"

namespace zelt::cli {

void AddRawCommand(CommandSet& commands) {
  // Both lambdas own this string, which the option fills later by reference.
  auto file = std::make_shared<std::string>();
  CLI::App* raw = commands.Add(
      "raw", "\"Download Binary File\": FILE unchanged",
      [file](CommandEnv& env) { return RunRawJob(env.host, *file); }, {},
      [file] { return std::vector<std::string>{*file}; });
  raw->add_option("FILE", *file, "The file to send")->required();
}

}  // namespace zelt::cli
