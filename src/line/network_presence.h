#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "util/clock.h"

namespace zelt {

// Whether a station's network printer is there: it is when it accepts a connection
// (opened and closed again at once, nothing sent), and has gone when it stops
// answering. A printer is asked at most every two seconds; between two questions the
// last answer holds.
class NetworkPresence {
 public:
  static constexpr std::chrono::seconds kProbeInterval{2};

  // `answers` opens and closes one connection to the printer.
  NetworkPresence(std::function<bool()> answers, Clock& clock)
      : answers_(std::move(answers)), clock_(clock) {}

  bool Answers();

 private:
  std::function<bool()> answers_;
  Clock& clock_;
  std::optional<Clock::TimePoint> askedAt_;
  bool answered_ = false;
};

}  // namespace zelt
