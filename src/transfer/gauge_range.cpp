#include "transfer/gauge_range.h"

#include <algorithm>
#include <limits>

namespace zelt {

void GaugeRange::SetMinValue(std::int64_t value) {
  if (value > max_) return;
  min_ = value;
  progress_ = std::max(progress_, min_);
}

void GaugeRange::SetMaxValue(std::int64_t value) {
  if (value == 0 || value < min_) return;
  max_ = value;
  progress_ = std::min(progress_, max_);
}

void GaugeRange::SetProgress(std::int64_t value) { progress_ = std::clamp(value, min_, max_); }

int GaugeRange::Percent() const {
  if (max_ == min_) return 0;
  // As unsigned differences these fit even for a range across most 64-bit values.
  const auto done = static_cast<std::uint64_t>(progress_) - static_cast<std::uint64_t>(min_);
  const auto span = static_cast<std::uint64_t>(max_) - static_cast<std::uint64_t>(min_);
  if (done <= std::numeric_limits<std::uint64_t>::max() / 100) {
    return static_cast<int>(done * 100 / span);
  }
  // Only ranges beyond any real file get here; a long double is close enough.
  return static_cast<int>(100.0L * static_cast<long double>(done) / static_cast<long double>(span));
}

}  // namespace zelt
