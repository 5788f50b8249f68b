#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands/command_set.h"
#include "cli/commands/slot_option.h"
#include "fonts/font_catalog.h"
#include "jobs/printer_jobs.h"
#include "transfer/font_jobs.h"

namespace zelt::cli {
namespace {

// The files the job may read: an installed entry's file, or ENTRY itself as a file (an
// entry name that is no file matches no trace).
std::vector<std::string> FontInputs(const std::string& wanted) {
  std::vector<std::string> inputs{wanted};
  if (const auto entries = SystemFontCatalog()->List()) {
    if (const auto entry = FindFontEntry(*entries, wanted)) inputs.push_back(entry->path);
  }
  return inputs;
}

}  // namespace

void AddFontCommand(CommandSet& commands) {
  struct Args {
    std::string entry;
    std::string slot;
  };
  auto args = std::make_shared<Args>();
  CLI::App* font = commands.Add(
      "font", "\"Download True Type Font\": an installed font (or a .ttf file) into a slot",
      [args](CommandEnv& env) {
        return RunFontJob(env.host, args->entry, ParseSlot(args->slot).value_or(kNoSlot));
      },
      {}, [args] { return FontInputs(args->entry); });
  font->add_option("ENTRY", args->entry,
                   "The entry name as zelt-dl fonts lists it, such as \"DejaVu Sans (TrueType)\", "
                   "or the path of a .ttf file")
      ->required();
  font->add_option("--slot", args->slot, "TA to TZ (or A to Z)")
      ->type_name("SLOT")
      ->required()
      ->check(CLI::Validator(SlotProblem, ""));
}

}  // namespace zelt::cli
