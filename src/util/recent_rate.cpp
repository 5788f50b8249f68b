/*
 * Holds a short queue of timed counts and divides the growth between its two ends by the time
 * between them.
 */
#include "util/recent_rate.h"

namespace zelt {

// The trim at the end drops the front once the second sample is a full window old. With a 2 s
// window and samples at 0, 1, 2 and 3 s, the one at 0 goes and the span stays 2 s.
void RecentRate::Add(Clock::TimePoint time, std::int64_t count) {
  if (!samples_.empty()) {
    const Sample& latest = samples_.back();
    if (time < latest.time) return;
    if (count < latest.count) samples_.clear();
  }
  // A second reading at the same time replaces the first, unless it is the window's start.
  if (samples_.size() > 1 && samples_.back().time == time) {
    samples_.back().count = count;
  } else {
    samples_.push_back({time, count});
  }
  while (samples_.size() > 2 && time - samples_[1].time >= window_) samples_.pop_front();
}

double RecentRate::SpanSeconds() const {
  if (samples_.empty()) return 0;
  return std::chrono::duration<double>(samples_.back().time - samples_.front().time).count();
}

std::optional<double> RecentRate::Rate() const {
  if (samples_.empty() || samples_.back().time - samples_.front().time < window_) return std::nullopt;
  return RateSoFar();
}

std::optional<double> RecentRate::RateSoFar() const {
  const double seconds = SpanSeconds();
  // An empty queue has a span of 0 too, so front and back below are not reached without samples.
  if (seconds <= 0) return std::nullopt;
  return static_cast<double>(samples_.back().count - samples_.front().count) / seconds;
}

}  // namespace zelt
