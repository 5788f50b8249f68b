/*
 * Turns progress figures into the text of a bar line or a JSON object. The functions only build
 * strings; writing them, with the carriage return or line break, is the caller's part.
 */
#include "cli/progress_format.h"

#include <cmath>
#include <cstdio>

#include "util/amount_text.h"
#include "util/json_line.h"
#include "util/progress_report.h"

namespace zelt::cli {
namespace {

constexpr int kBarWidth = 20;

}  // namespace

int PercentOf(std::int64_t sent, std::int64_t total) {
  // Tested first, so 0 of 0 counts as complete.
  if (total <= 0) return 100;
  if (sent <= 0) return 0;
  if (sent >= total) return 100;
  // Long double keeps sent * 100 from overflowing 64 bits; the cast truncates, so 999 of 1000
  // gives 99.
  return static_cast<int>(static_cast<long double>(sent) * 100 / static_cast<long double>(total));
}

std::string ProgressBarText(const ProgressFigures& figures) {
  const int percent = PercentOf(figures.sent, figures.total);
  // At 45 percent, 45 * 20 / 100 gives 9 marks, which leaves 11 dashes.
  const int filled = percent * kBarWidth / 100;
  std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "]";
  char percentText[8];
  std::snprintf(percentText, sizeof percentText, "%3d%%", percent);
  line += std::string("  ") + percentText;
  line += "  " + ByteCountText(figures.sent) + " / " + ByteCountText(figures.total);

  // A rate of zero counts as unmeasured, which also keeps it out of the division below.
  const bool measured = figures.rate && *figures.rate > 0;
  line += "  " + (measured ? ByteCountText(std::llround(*figures.rate)) + "/s" : std::string("-- B/s"));
  const std::int64_t left = figures.total - figures.sent;
  if (left <= 0) {
    line += "  " + DurationText(0) + " left";
  } else if (measured) {
    // Rounded up: 1400 bytes left at 1000 a second show 2 seconds.
    line += "  " +
            DurationText(static_cast<std::int64_t>(std::ceil(static_cast<double>(left) / *figures.rate))) +
            " left";
  } else {
    line += "  -:-- left";
  }
  return line;
}

std::string ProgressJsonLine(const std::string& job, int pass, const ProgressFigures& figures, bool final,
                             int step, int steps) {
  return JsonLine(ProgressJsonFields({job, pass, step, steps, figures, final}));
}

}  // namespace zelt::cli
