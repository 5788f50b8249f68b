#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands/command_jobs.h"
#include "cli/commands/command_set.h"
#include "cli/commands/file_job.h"
#include "cli/exit_codes.h"
#include "cli/font_file_entry.h"
#include "fonts/font_catalog.h"
#include "transfer/font_jobs.h"
#include "util/file_path.h"

namespace zelt::cli {
namespace {

// The entry as `zelt-dl fonts` lists it (the first of that name), else a font file
// that need not be installed.
std::optional<FontChoice> ChooseFont(CommandEnv& env, const std::string& wanted) {
  const auto entries = SystemFontCatalog()->List();
  if (entries) {
    if (const auto entry = FindFontEntry(*entries, wanted)) return FontChoice{entry->name, entry->path};
  }
  std::error_code error;
  if (std::filesystem::is_regular_file(FilePath(wanted), error)) {
    const FontEntry entry = UninstalledFontEntry(wanted);
    return FontChoice{entry.name, entry.path};
  }
  if (!entries) {
    env.host.ReportFailure(kCantOpenFont, {});
  } else {
    env.host.ReportFailure("No installed font is listed as '" + wanted +
                               "' and no such file exists (zelt-dl fonts lists the entry names)",
                           {});
  }
  return std::nullopt;
}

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

int RunFontJob(CommandEnv& env, const std::string& entry, int slot) {
  const std::optional<FontChoice> choice = ChooseFont(env, entry);
  if (!choice) return kExitFailed;
  return RunChosenFontJob(env, *choice, slot);
}

int RunChosenFontJob(CommandEnv& env, const FontChoice& choice, int slot) {
  return RunFileJob(env, "font", choice.path,
                    [&env, &choice, slot] { return DownloadTrueTypeFont(env.host, choice, slot); });
}

void AddFontCommand(CommandSet& commands) {
  struct Args {
    std::string entry;
    std::string slot;
  };
  auto args = std::make_shared<Args>();
  CLI::App* font = commands.Add(
      "font", "\"Download True Type Font\": an installed font (or a .ttf file) into a slot",
      [args](CommandEnv& env) {
        return RunFontJob(env, args->entry, ParseSlot(args->slot).value_or(kNoSlot));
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
