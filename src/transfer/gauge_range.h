#pragma once

#include <cstdint>

namespace zelt {

// The range rules of the progress gauge, shared by every front end that shows one:
// Progress is kept within MinValue..MaxValue, and a MaxValue of 0 is ignored.
class GaugeRange {
 public:
  std::int64_t MinValue() const { return min_; }
  std::int64_t MaxValue() const { return max_; }
  std::int64_t Progress() const { return progress_; }

  // Raises Progress to the new minimum; a minimum above the maximum is ignored.
  void SetMinValue(std::int64_t value);
  // 0 leaves the maximum unchanged; a maximum below the minimum is ignored too.
  void SetMaxValue(std::int64_t value);
  void SetProgress(std::int64_t value);

  // The whole percentage shown on the bar; 0 for an empty range.
  int Percent() const;

 private:
  std::int64_t min_ = 0;
  std::int64_t max_ = 100;
  std::int64_t progress_ = 0;
};

}  // namespace zelt
