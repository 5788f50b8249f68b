#include "recipe/recipe_steps.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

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

namespace zelt::cli {
namespace {

std::string Where(const Recipe& recipe, std::size_t index, int line, const std::string& key) {
  return recipe.path + ":" + std::to_string(line) + ": step " + std::to_string(index + 1) + " (" +
         recipe.steps[index].job + "), " + key + ": ";
}

std::string FontProblem(Recipe& recipe, std::size_t index) {
  RecipeStep& step = recipe.steps[index];
  const std::string where = Where(recipe, index, step.fileLine, step.font.empty() ? "file" : "font");
  std::string name;
  std::int64_t size = 0;
  if (!step.font.empty()) {
    const auto entries = SystemFontCatalog()->List();
    const auto entry = entries ? FindFontEntry(*entries, step.font) : std::nullopt;
    if (!entry) {
      return where + "no installed font is listed as '" + step.font + "' (zelt-dl fonts lists them)";
    }
    name = entry->name;
    // The file's size goes into the header; an unreadable one is the job's to report.
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(FilePath(entry->path), error);
    size = error ? 0 : static_cast<std::int64_t>(bytes);
  } else {
    try {
      name = UninstalledFontEntry(step.file, *step.bytes).name;
    } catch (const std::exception& error) {
      return where + error.what();
    }
    step.fontName = name;
    size = static_cast<std::int64_t>(step.bytes->size());
  }
  if (const auto problem = PrinterNameProblem("font entry name", name)) return where + *problem;
  const std::size_t length = FontHeader(SlotLetter(step.slot), name, size).size();
  if (length > kMaxFontHeaderLength) {
    return where + "the font entry name '" + name + "' makes a header of " + std::to_string(length) +
           " characters, and the printer takes at most " + std::to_string(kMaxFontHeaderLength);
  }
  return {};
}

int RunStep(JobRunHost& host, const RecipeStep& step, const std::string& radioPassword) {
  if (step.job == "firmware") return RunFirmwareJob(host, step.file, step.chunkSize);
  if (step.job == "dl-firmware") return RunDlFirmwareJob(host, step.file);
  // A font named by its file goes out as checked: the name read from the pinned bytes,
  // and those bytes; an installed one by its entry.
  if (step.job == "font" && step.font.empty()) {
    const std::string name =
        step.fontName.empty() ? UninstalledFontEntry(step.file, *step.bytes).name : step.fontName;
    return RunChosenFontJob(host, FontChoice{name, step.file}, step.slot);
  }
  if (step.job == "font") return RunFontJob(host, step.font, step.slot);
  if (step.job == "table") return RunTableJob(host, step.file, step.slot);
  if (step.job == "raw") return RunRawJob(host, step.file);
  if (step.job == "init") return RunInitJob(host);
  if (step.job == "change-mode") return RunChangeModeJob(host);
  if (step.job == "send") return RunSendJob(host, step.lines);
  if (step.job == "radio") return RunRadioJob(host, step.channel, radioPassword);
  // pause
  host.ArmInterrupts();
  try {
    host.Pause(std::chrono::milliseconds(std::llround(step.seconds * 1000)));
  } catch (const Interrupted&) {
    host.Tell("Interrupted during the pause");
    return kExitFailed;
  }
  return kExitDone;
}

// "5 s", "0.5 s".
std::string RetryDelayText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", seconds);
  return text;
}

}  // namespace

std::string RecipeSystemProblem(Recipe& recipe, const Settings& settings) {
  for (std::size_t i = 0; i < recipe.steps.size(); ++i) {
    const RecipeStep& step = recipe.steps[i];
    if (step.job == "font") {
      if (std::string problem = FontProblem(recipe, i); !problem.empty()) return problem;
    }
    if (step.job == "radio" && !IsRadioPassword(settings.radioPassword)) {
      return Where(recipe, i, step.line, "job") +
             "the radio preset needs the module's four-digit password as [radio] password in the settings "
             "file";
    }
  }
  return {};
}

int RunRecipeSteps(JobRunHost& host, const Recipe& recipe, const RecipeRetries& retries,
                   const std::string& radioPassword) {
  host.SetFileSource([&recipe](const std::string& path, std::int64_t limit) {
    for (const RecipeStep& step : recipe.steps) {
      if (step.bytes && step.file == path) {
        CheckLoadedSize(path, step.bytes->size(), limit);
        return step.bytes;
      }
    }
    // An installed font: the recipe pins no copy of it.
    return std::make_shared<const std::vector<std::uint8_t>>(LoadWholeFile(path, limit));
  });
  const int steps = static_cast<int>(recipe.steps.size());
  for (int i = 0; i < steps; ++i) {
    const std::string title = recipe.StepTitle(static_cast<std::size_t>(i));
    const RecipeStep& step = recipe.steps[static_cast<std::size_t>(i)];
    double delay = retries.delaySeconds;
    int status = kExitFailed;
    for (int attempt = 0;; ++attempt) {
      host.SetProgressStep(i + 1, steps, step.job, title);
      const std::int64_t before = host.BytesWritten();
      status = RunStep(host, step, radioPassword);
      if (host.InterruptRequested()) {
        // Even a step whose job went out whole (a countdown cut short) ends the recipe here.
        status = kExitFailed;
        break;
      }
      if (status == kExitDone || attempt >= retries.retries) break;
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
        break;
      }
      delay = std::min(delay * 2, kMaxRetryDelaySeconds);
    }
    if (status != kExitDone) {
      host.Tell("The recipe stopped at step " + title);
      return status;
    }
  }
  host.SetProgressStep(0, 0, {}, {});
  return kExitDone;
}

}  // namespace zelt::cli
