#pragma once

#include <optional>
#include <string>

#include "util/json_line.h"
#include "util/progress_meter.h"

namespace zelt {

// A reading of a job's download with what it belongs to: the job ("firmware"), its pass
// (0: no repeats), a recipe's step of steps (0: no recipe), and whether it is the last
// reading of the download.
struct ProgressReport {
  std::string job;
  int pass = 0;
  int step = 0;
  int steps = 0;
  ProgressFigures figures;
  bool final = false;

  // Seconds until the rest is sent at the measured rate; nullopt without a rate.
  std::optional<double> SecondsLeft() const;
};

// The fields of a --progress json line, in its order: "job", "step" and "steps" while a
// recipe runs, "pass" above 0, "sent", "total", "rate" (whole bytes a second, 0 unknown),
// "final":true on the last.
JsonObject ProgressJsonFields(const ProgressReport& progress);

}  // namespace zelt
