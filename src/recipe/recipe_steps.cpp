/*
 * Checks a parsed recipe against this machine, then runs its steps through a job host.
 * RecipeSystemProblem looks at the fonts and the radio password, and keeps the entry name read
 * from each pinned font in its step, which is why it belongs before the run. RunRecipeSteps gives
 * the host a file source that serves pinned bytes from memory, then runs the steps in order
 * through RunStep. A failed step is retried only if that attempt wrote no bytes, and the first
 * step that does not end well stops the recipe.
 */
#include "recipe/recipe_steps.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <variant>

#include "fonts/font_catalog.h"
#include "jobs/font_file_entry.h"
#include "jobs/job_exit.h"
#include "jobs/printer_jobs.h"
#include "transfer/file_loading.h"
#include "transfer/font_jobs.h"
#include "transfer/printer_name.h"
#include "transfer/radio_jobs.h"
#include "util/file_path.h"
#include "util/interruption.h"
#include "util/overloaded.h"

namespace zelt::recipe {
namespace {

// Builds the same prefix as the parser's refusals, "bench.toml:12: step 2 (font), file: ", for the
// caller to append the problem to. `index` counts from 0, the message from 1.
std::string Where(const Recipe& recipe, std::size_t index, int line, const std::string& key) {
  return recipe.path + ":" + std::to_string(line) + ": step " + std::to_string(index + 1) + " (" +
         std::string(recipe.steps[index].JobName()) + "), " + key + ": ";
}

// The font's entry name and the size its header declares, or the problem; and the key
// of the recipe that named the font.
struct FontHeaderName {
  // Filled together with `size`, and only when `problem` stays empty, so `problem` has to be
  // looked at first.
  std::string name;
  std::int64_t size = 0;
  std::string problem;
  int line = 0;
  std::string key;
};

// A catalog that cannot be listed and a font that is not in it end in the same problem text.
FontHeaderName InstalledFontName(const InstalledFont& font) {
  FontHeaderName header{{}, 0, {}, font.line, "font"};
  const auto entries = SystemFontCatalog()->List();
  const auto entry = entries ? FindFontEntry(*entries, font.entryName) : std::nullopt;
  if (!entry) {
    header.problem = "no installed font is listed as '" + font.entryName + "' (zelt-dl fonts lists them)";
    return header;
  }
  // The catalog's own spelling of the name is what gets checked, not the recipe's.
  header.name = entry->name;
  // The file's size goes into the header; an unreadable one is the job's to report.
  std::error_code error;
  // On failure file_size returns the largest uintmax_t, so `error` must be tested before the value
  // is used.
  const std::uintmax_t bytes = std::filesystem::file_size(FilePath(entry->path), error);
  header.size = error ? 0 : static_cast<std::int64_t>(bytes);
  return header;
}

// Also keeps the entry name in the step, so that the step sends the name it was checked with.
FontHeaderName FileFontName(FontFile& font) {
  FontHeaderName header{{}, 0, {}, font.file.line, "file"};
  try {
    // The name is read from the pinned bytes, not from the disk again, so it belongs to the file
    // whose SHA-256 matched.
    font.entryName = UninstalledFontEntry(font.file.path, *font.file.bytes).name;
  } catch (const std::exception& error) {
    header.problem = error.what();
    return header;
  }
  header.name = font.entryName;
  header.size = static_cast<std::int64_t>(font.file.bytes->size());
  return header;
}

// Returns an empty text when the font can be used. For a pinned font it also changes the step,
// through FileFontName.
std::string FontProblem(const Recipe& recipe, std::size_t index, FontStep& step) {
  const FontHeaderName font =
      std::visit(Overloaded{
                     [](FontFile& file) { return FileFontName(file); },
                     [](const InstalledFont& installed) { return InstalledFontName(installed); },
                 },
                 step.source);
  const std::string where = Where(recipe, index, font.line, font.key);
  if (!font.problem.empty()) return where + font.problem;
  if (const auto problem = PrinterNameProblem("font entry name", font.name)) return where + *problem;
  // Builds the header only to measure it, because the slot, the name and the size all go into it.
  const std::size_t length = FontHeader(SlotLetter(step.slot), font.name, font.size).size();
  if (length > kMaxFontHeaderLength) {
    return where + "the font entry name '" + font.name + "' makes a header of " + std::to_string(length) +
           " characters, and the printer takes at most " + std::to_string(kMaxFontHeaderLength);
  }
  return {};
}

// Interrupts are armed before the wait so that it can be cut short. Seconds become whole
// milliseconds, 2.5 giving 2500, and an interrupt becomes a failed status rather than an
// exception.
int RunPause(JobRunHost& host, const PauseStep& step) {
  host.ArmInterrupts();
  try {
    host.Pause(std::chrono::milliseconds(std::llround(step.seconds * 1000)));
  } catch (const Interrupted&) {
    host.Tell("Interrupted during the pause");
    return kExitFailed;
  }
  return kExitDone;
}

// Jobs get a file's path, not its bytes; the pinned bytes reach them through the file source that
// RunRecipeSteps sets.
int RunStep(JobRunHost& host, const RecipeStep& step, const std::string& radioPassword) {
  return std::visit(
      Overloaded{
          [&](const FirmwareStep& job) { return RunFirmwareJob(host, job.file.path, job.chunkSize); },
          [&](const DlFirmwareStep& job) { return RunDlFirmwareJob(host, job.file.path); },
          [&](const FontStep& job) {
            return std::visit(
                Overloaded{
                    // A font named by its file goes out as checked: the name read from the
                    // pinned bytes, and those bytes.
                    [&](const FontFile& font) {
                      // The entry name is empty if RecipeSystemProblem has not run on this recipe;
                      // it is then read from the same pinned bytes.
                      const std::string name =
                          font.entryName.empty() ? UninstalledFontEntry(font.file.path, *font.file.bytes).name
                                                 : font.entryName;
                      return RunChosenFontJob(host, FontChoice{name, font.file.path}, job.slot);
                    },
                    [&](const InstalledFont& font) { return RunFontJob(host, font.entryName, job.slot); },
                },
                job.source);
          },
          [&](const TableStep& job) { return RunTableJob(host, job.file.path, job.slot); },
          [&](const RawStep& job) { return RunRawJob(host, job.file.path); },
          [&](const InitStep&) { return RunInitJob(host); },
          [&](const ChangeModeStep&) { return RunChangeModeJob(host); },
          [&](const SendStep& job) { return RunSendJob(host, job.lines); },
          [&](const RadioStep& job) { return RunRadioJob(host, job.channel, radioPassword); },
          [&](const PauseStep& job) { return RunPause(host, job); },
      },
      step.job);
}

// "5 s", "0.5 s".
std::string RetryDelayText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", seconds);
  return text;
}

}  // namespace

// The recipe is not const because checking a pinned font stores its entry name. Stops at the first
// problem, so fonts in later steps keep an empty name; an empty result means that every step
// passed.
std::string RecipeSystemProblem(Recipe& recipe, const Settings& settings) {
  for (std::size_t i = 0; i < recipe.steps.size(); ++i) {
    RecipeStep& step = recipe.steps[i];
    std::string problem = std::visit(
        Overloaded{
            [&](FontStep& font) { return FontProblem(recipe, i, font); },
            [&](const RadioStep&) {
              // Asked before any step runs, so a missing password does not stop a recipe halfway.
              if (IsRadioPassword(settings.radioPassword)) return std::string();
              return Where(recipe, i, step.line, "job") +
                     "the radio preset needs the module's four-digit password as [radio] password in the "
                     "settings file";
            },
            // What these send is all in the recipe, checked when it was read.
            [](const FirmwareStep&) { return std::string(); },
            [](const DlFirmwareStep&) { return std::string(); },
            [](const TableStep&) { return std::string(); },
            [](const RawStep&) { return std::string(); },
            [](const InitStep&) { return std::string(); },
            [](const ChangeModeStep&) { return std::string(); },
            [](const SendStep&) { return std::string(); },
            [](const PauseStep&) { return std::string(); },
        },
        step.job);
    if (!problem.empty()) return problem;
  }
  return {};
}

int RunRecipeSteps(JobRunHost& host, const Recipe& recipe, const RecipeRetries& retries,
                   const std::string& radioPassword) {
  // The source holds the recipe by reference and is not removed on return, so the recipe must
  // outlive any use the host makes of it.
  host.SetFileSource([&recipe](const std::string& path, std::int64_t limit) {
    for (const RecipeStep& step : recipe.steps) {
      const PinnedFile* file = step.File();
      // The parser gives steps with the same path the same bytes, so the first match will do.
      if (file != nullptr && file->path == path) {
        // The limit of the job now asking is applied, since the bytes may have been read under
        // another job's limit.
        CheckLoadedSize(path, file->bytes->size(), limit);
        return file->bytes;
      }
    }
    // An installed font: the recipe pins no copy of it.
    return std::make_shared<const std::vector<std::uint8_t>>(LoadWholeFile(path, limit));
  });
  const int steps = static_cast<int>(recipe.steps.size());
  for (int i = 0; i < steps; ++i) {
    const std::string title = recipe.StepTitle(static_cast<std::size_t>(i));
    const RecipeStep& step = recipe.steps[static_cast<std::size_t>(i)];
    // Starts afresh for each step; a long wait in one step does not carry over to the next.
    double delay = retries.delaySeconds;
    int status = kExitFailed;
    // Attempt 0 is the first run, so 2 retries allow up to three runs.
    for (int attempt = 0;; ++attempt) {
      host.SetProgressStep(i + 1, steps, std::string(step.JobName()), title);
      // Taken anew for each attempt, so bytes sent by earlier steps do not count against a retry.
      const std::int64_t before = host.BytesWritten();
      status = RunStep(host, step, radioPassword);
      if (host.InterruptRequested()) {
        // Even a step whose job went out whole (a countdown cut short) ends the recipe here.
        status = kExitFailed;
        break;
      }
      if (status == kExitDone || attempt >= retries.retries) break;
      // Part of the job may have reached the printer, and sending it again could repeat that part.
      if (host.BytesWritten() != before) {
        host.Tell("Step " + title + " failed after bytes went out: not resent");
        break;
      }
      host.Tell("Step " + title + " sent nothing: retry " + std::to_string(attempt + 1) + " of " +
                std::to_string(retries.retries) + " in " + RetryDelayText(delay));
      try {
        host.Pause(std::chrono::milliseconds(std::llround(delay * 1000)));
      } catch (const Interrupted&) {
        host.Tell("Interrupted while waiting to retry");
        // Leaves the loop with the failed attempt's status, so the recipe stops below.
        break;
      }
      // Doubled after the wait: a delay of 5 s gives 5, 10, 20 and so on, up to
      // kMaxRetryDelaySeconds.
      delay = std::min(delay * 2, kMaxRetryDelaySeconds);
    }
    if (status != kExitDone) {
      host.Tell("The recipe stopped at step " + title);
      return status;
    }
  }
  // Reached only when every step is done; a stopped recipe leaves the progress on the step that
  // failed.
  host.SetProgressStep(0, 0, {}, {});
  return kExitDone;
}

}  // namespace zelt::recipe
