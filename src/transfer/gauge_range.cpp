#include "gauge_range.h"

#include <algorithm>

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
  // Divide first where the product could overflow: bodies can be many gigabytes.
  const auto done = static_cast<long double>(progress_ - min_);
  const auto span = static_cast<long double>(max_ - min_);
  return static_cast<int>(100.0L * done / span);
}

}  // namespace zelt
