/*
 * Derives the time left from a reading and lays the reading out as JSON fields, leaving out those
 * that do not apply.
 */
#include "util/progress_report.h"

#include <cmath>

#include "util/utf8_text.h"

namespace zelt {

std::optional<double> ProgressReport::SecondsLeft() const {
  if (!figures.rate || *figures.rate <= 0) return std::nullopt;
  const std::int64_t left = figures.total - figures.sent;
  // With 1000 of 3000 bytes sent at 500 a second, 2000 / 500 gives 4 seconds.
  return left > 0 ? static_cast<double>(left) / *figures.rate : 0.0;
}

JsonObject ProgressJsonFields(const ProgressReport& progress) {
  JsonObject line;
  line["job"] = ValidUtf8(progress.job);
  if (progress.step > 0) {
    line["step"] = progress.step;
    line["steps"] = progress.steps;
  }
  if (progress.pass > 0) line["pass"] = progress.pass;
  line["sent"] = progress.figures.sent;
  line["total"] = progress.figures.total;
  line["rate"] = progress.figures.rate ? std::llround(*progress.figures.rate) : 0LL;
  if (progress.final) line["final"] = true;
  return line;
}

}  // namespace zelt
