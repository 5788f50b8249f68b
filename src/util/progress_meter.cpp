/*
 * Turns raw byte counts into readings, with one clock value per call serving both the throttle and
 * the rate. Begin resets the state and has to come first: Update and End give nothing while no
 * download runs. End does not ask the throttle, so the last figures get through.
 */
#include "util/progress_meter.h"

#include <algorithm>

namespace zelt {

bool RedrawThrottle::Due(Clock::TimePoint now) {
  if (last_ && now - *last_ < interval_) return false;
  last_ = now;
  return true;
}

ProgressFigures ProgressMeter::Begin(std::int64_t total) {
  running_ = true;
  total_ = std::max<std::int64_t>(total, 0);
  sent_ = 0;
  rate_.Restart();
  throttle_.Reset();
  const Clock::TimePoint now = clock_.Now();
  // This zero count is the base that later samples are measured against.
  rate_.Add(now, 0);
  throttle_.Due(now);
  return Read(now);
}

std::optional<ProgressFigures> ProgressMeter::Update(std::int64_t sent) {
  if (!running_) return std::nullopt;
  sent_ = std::clamp<std::int64_t>(sent, 0, total_);
  const Clock::TimePoint now = clock_.Now();
  // A reading held back adds no rate sample, but sent_ is already stored for the next one.
  if (!throttle_.Due(now)) return std::nullopt;
  return Read(now);
}

std::optional<ProgressFigures> ProgressMeter::End() {
  if (!running_) return std::nullopt;
  running_ = false;
  return Read(clock_.Now());
}

ProgressFigures ProgressMeter::Read(Clock::TimePoint now) { return {sent_, total_, Rate(now)}; }

std::optional<double> ProgressMeter::Rate(Clock::TimePoint now) {
  rate_.Add(now, sent_);
  return rate_.RateSoFar();
}

}  // namespace zelt
