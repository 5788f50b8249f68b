#include "cli/progress_format.h"

#include <cmath>
#include <cstdio>

#include "util/json_line.h"
#include "util/progress_report.h"

namespace zelt::cli {
namespace {

constexpr int kBarWidth = 20;

}  // namespace

std::string ByteCountText(std::int64_t bytes) {
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  if (bytes < 1024) return std::to_string(bytes) + " B";
  double value = static_cast<double>(bytes) / 1024.0;
  int unit = 0;
  while (value >= 1024.0 && unit < 3) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string DurationText(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const std::int64_t hours = seconds / 3600;
  const int minutes = static_cast<int>(seconds / 60 % 60);
  const int secs = static_cast<int>(seconds % 60);
  char text[40];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%lld:%02d:%02d", static_cast<long long>(hours), minutes, secs);
  } else {
    std::snprintf(text, sizeof text, "%d:%02d", minutes, secs);
  }
  return text;
}

int PercentOf(std::int64_t sent, std::int64_t total) {
  if (total <= 0) return 100;
  if (sent <= 0) return 0;
  if (sent >= total) return 100;
  return static_cast<int>(static_cast<long double>(sent) * 100 / static_cast<long double>(total));
}

std::string ProgressBarText(const ProgressFigures& figures) {
  const int percent = PercentOf(figures.sent, figures.total);
  const int filled = percent * kBarWidth / 100;
  std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(kBarWidth - filled), '-') + "]";
  char percentText[8];
  std::snprintf(percentText, sizeof percentText, "%3d%%", percent);
  line += std::string("  ") + percentText;
  line += "  " + ByteCountText(figures.sent) + " / " + ByteCountText(figures.total);

  const bool measured = figures.rate && *figures.rate > 0;
  line += "  " + (measured ? ByteCountText(std::llround(*figures.rate)) + "/s" : std::string("-- B/s"));
  const std::int64_t left = figures.total - figures.sent;
  if (left <= 0) {
    line += "  " + DurationText(0) + " left";
  } else if (measured) {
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
