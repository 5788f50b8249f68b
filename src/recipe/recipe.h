#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zelt::cli {

// One step of a recipe: a job and its options, checked; a file already read and its
// SHA-256 matched.
struct RecipeStep {
  std::string job;   // firmware, dl-firmware, font, table, raw, init, change-mode, send, radio, pause
  int line = 0;      // of the step's [[step]] header in the recipe
  std::string file;  // the file as the job opens it (relative to the recipe's folder already resolved)
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // the file's bytes, read once
  std::string font;                                        // font: an installed font's entry name
  std::string fontName;            // font from a file: the entry name read from `bytes` at the check
  int fileLine = 0;                // of its `file` (or `font`) key
  int slot = -1;                   // font, table: 0 (TA) to 25 (TZ)
  int chunkSize = 512;             // firmware
  int channel = 0;                 // radio: 0, 25 or 49
  std::vector<std::string> lines;  // send
  double seconds = 0;              // pause

  // How the progress and the line name the step: "firmware", "font B", "table C".
  std::string Label() const;
};

struct Recipe {
  std::string path;  // as given on the command line
  int format = 1;
  std::string product;
  std::vector<RecipeStep> steps;

  // "3/6 font B": step `index` (from 0) as the progress shows it.
  std::string StepTitle(std::size_t index) const;
};

}  // namespace zelt::cli
