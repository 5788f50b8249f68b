#pragma once

#include <cstdint>
#include <string>

#include "util/amount_text.h"
#include "util/progress_meter.h"

namespace zelt::cli {

// Whole percent of total; 100 for an empty total.
int PercentOf(std::int64_t sent, std::int64_t total);

// The bar line without its leading carriage return:
// "[#########-----------]  45%  1.2 KiB / 2.6 KiB  11.0 KiB/s  0:01 left".
std::string ProgressBarText(const ProgressFigures& figures);

// One JSON object (no line break): {"job":"firmware","sent":9,"total":9,"rate":1200};
// a pass number when above 0, a recipe's "step" and "steps" when step is above 0, and
// "final":true on the last line of a download.
std::string ProgressJsonLine(const std::string& job, int pass, const ProgressFigures& figures, bool final,
                             int step = 0, int steps = 0);

}  // namespace zelt::cli
