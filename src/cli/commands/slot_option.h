#pragma once

#include <string>

#include "transfer/font_jobs.h"

namespace zelt::cli {

// The slot option of the font and table commands: "TA".."TZ" or "A".."Z", any case.
inline std::string SlotProblem(const std::string& text) {
  return ParseSlot(text) ? std::string() : "the slot must be TA to TZ (or A to Z), not '" + text + "'";
}

}  // namespace zelt::cli
