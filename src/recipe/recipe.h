#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "transfer/job_body_settings.h"

namespace zelt::recipe {

// A file a step sends, read once and matched against its pinned SHA-256.
struct PinnedFile {
  std::string path;  // as the job opens it (relative to the recipe's folder already resolved)
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // the file's bytes, read once
  int line = 0;                                            // of its `file` key
};

// One struct per job, each with its own keys, checked; `kJob` is its name in a recipe.
// The order of the variant is the order the recipe's messages list the jobs in.
struct FirmwareStep {
  static constexpr std::string_view kJob = "firmware";
  PinnedFile file;
  int chunkSize = kDefaultFirmwareChunkSize;
};

struct DlFirmwareStep {
  static constexpr std::string_view kJob = "dl-firmware";
  PinnedFile file;
};

// A font file the recipe pins; the printer's header names it by the entry name read
// from its bytes, once the machine's check has run.
struct FontFile {
  PinnedFile file;
  std::string entryName;  // empty until RecipeSystemProblem reads it
};
// A font installed on this machine, by its entry name (never pinned).
struct InstalledFont {
  std::string entryName;
  int line = 0;  // of its `font` key
};
struct FontStep {
  static constexpr std::string_view kJob = "font";
  std::variant<FontFile, InstalledFont> source;
  int slot = 0;  // 0 (TA) to 25 (TZ)
};

struct TableStep {
  static constexpr std::string_view kJob = "table";
  PinnedFile file;
  int slot = 0;  // 0 (TA) to 25 (TZ)
};

struct RawStep {
  static constexpr std::string_view kJob = "raw";
  PinnedFile file;
};

struct InitStep {
  static constexpr std::string_view kJob = "init";
};

struct ChangeModeStep {
  static constexpr std::string_view kJob = "change-mode";
};

struct SendStep {
  static constexpr std::string_view kJob = "send";
  std::vector<std::string> lines;
};

struct RadioStep {
  static constexpr std::string_view kJob = "radio";
  int channel = 0;  // 0, 25 or 49
};

struct PauseStep {
  static constexpr std::string_view kJob = "pause";
  double seconds = 0;
};

// Every job a recipe knows. Whatever walks the steps visits each alternative by its own
// overload, with no default: a job added here and handled nowhere does not compile.
using RecipeJob = std::variant<FirmwareStep, DlFirmwareStep, FontStep, TableStep, RawStep, InitStep,
                               ChangeModeStep, SendStep, RadioStep, PauseStep>;

// The job of that name ("font"), its keys at their defaults; none when no job has it.
std::optional<RecipeJob> JobNamed(std::string_view name);
// Every job's name, as a message lists them: "firmware, dl-firmware, ... or pause".
std::string JobNameList();

// One step of a recipe: its job, checked; a file already read and its SHA-256 matched.
struct RecipeStep {
  int line = 0;  // of the step's [[step]] header in the recipe
  RecipeJob job;

  std::string_view JobName() const;
  // How the progress and the line name the step: "firmware", "font B", "table C".
  std::string Label() const;
  // The file the recipe pins for this step; null when it sends none of the recipe's
  // files (a command, a pause, an installed font).
  const PinnedFile* File() const;
};

struct Recipe {
  std::string path;  // as given on the command line
  int format = 1;
  std::string product;
  std::vector<RecipeStep> steps;

  // "3/6 font B": step `index` (from 0) as the progress shows it.
  std::string StepTitle(std::size_t index) const;
};

}  // namespace zelt::recipe
