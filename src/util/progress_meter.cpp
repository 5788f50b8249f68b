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
  samples_.clear();
  throttle_.Reset();
  const Clock::TimePoint now = clock_.Now();
  samples_.push_back({now, 0});
  throttle_.Due(now);
  return Read(now);
}

std::optional<ProgressFigures> ProgressMeter::Update(std::int64_t sent) {
  if (!running_) return std::nullopt;
  sent_ = std::clamp<std::int64_t>(sent, 0, total_);
  const Clock::TimePoint now = clock_.Now();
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
  if (samples_.empty() || now > samples_.back().time) samples_.push_back({now, sent_});
  // Keep one sample at or beyond the window's start, so the window is never empty.
  while (samples_.size() > 2 && now - samples_[1].time >= kRateWindow) samples_.pop_front();
  const Sample& oldest = samples_.front();
  const double seconds = std::chrono::duration<double>(now - oldest.time).count();
  if (seconds <= 0) return std::nullopt;
  return static_cast<double>(sent_ - oldest.sent) / seconds;
}

}  // namespace zelt
