#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

#include "util/clock.h"

namespace zelt {

// How fast a count grows (the bytes of a download), measured over the latest `window` of
// the samples it is given. What a pseudo-terminal or a serial driver takes ahead of the
// printer at a download's start is a burst that an average since the start keeps for the
// whole job; here it drops out once the window has moved past it.
class RecentRate {
 public:
  explicit RecentRate(std::chrono::milliseconds window) : window_(window) {}

  // The count at `time`. A sample older than the latest is ignored; a count below the
  // latest one is a new download and starts the measurement over.
  void Add(Clock::TimePoint time, std::int64_t count);
  void Restart() { samples_.clear(); }

  // Per second, over the latest window; nullopt until the samples span a whole window.
  std::optional<double> Rate() const;
  // Per second, over as much of the window as the samples span; nullopt until time passed.
  std::optional<double> RateSoFar() const;

 private:
  struct Sample {
    Clock::TimePoint time;
    std::int64_t count;
  };
  double SpanSeconds() const;

  std::chrono::milliseconds window_;
  // Oldest first: the latest sample at or before the window's start, then every later one.
  std::deque<Sample> samples_;
};

}  // namespace zelt
