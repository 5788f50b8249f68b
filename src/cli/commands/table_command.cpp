/*
 * Registers the table command, which sends a font code table to a slot through RunTableJob and
 * reports the file as its input.
 */
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands/command_set.h"
#include "cli/commands/slot_option.h"
#include "jobs/printer_jobs.h"
#include "transfer/font_jobs.h"

namespace zelt::cli {

void AddTableCommand(CommandSet& commands) {
  struct Args {
    std::string file;
    std::string slot;
  };
  auto args = std::make_shared<Args>();
  CLI::App* table = commands.Add(
      "table", "\"Download Font Code Table\": FILE into a table slot, named after the file",
      [args](CommandEnv& env) {
        // The option is required and its check has already run the same ParseSlot, so the kNoSlot
        // fallback is not reached from the command line.
        return RunTableJob(env.host, args->file, ParseSlot(args->slot).value_or(kNoSlot));
      },
      {}, [args] { return std::vector<std::string>{args->file}; });
  table->add_option("FILE", args->file, "The font code table")->required();
  table->add_option("--slot", args->slot, "TA to TZ (or A to Z)")
      ->type_name("SLOT")
      ->required()
      ->check(CLI::Validator(SlotProblem, ""));
}

}  // namespace zelt::cli
