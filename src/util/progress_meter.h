#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "util/clock.h"
#include "util/recent_rate.h"

namespace zelt {

// One reading of a download's progress, as a bar, a JSON line or a tile shows it.
struct ProgressFigures {
  std::int64_t sent = 0;
  std::int64_t total = 0;
  std::optional<double> rate;  // bytes a second; nullopt until there is time to measure
};

// Lets a redraw through at most once per interval; the first one always.
class RedrawThrottle {
 public:
  explicit RedrawThrottle(std::chrono::milliseconds interval) : interval_(interval) {}
  // True when a redraw may happen now; a true answer counts as that redraw.
  bool Due(Clock::TimePoint now);
  void Reset() { last_.reset(); }

 private:
  std::chrono::milliseconds interval_;
  std::optional<Clock::TimePoint> last_;
};

// Follows one download at a time and says when a reading is due: at its start, at most
// five times a second while it runs, and at its end. The rate is measured over the
// latest two seconds, so a printer that speeds up or slows down shows it soon. The
// command line's bar and JSON lines and every printer of a line read their figures here.
class ProgressMeter {
 public:
  static constexpr std::chrono::milliseconds kReadingInterval{200};
  static constexpr std::chrono::milliseconds kRateWindow{2000};

  explicit ProgressMeter(Clock& clock) : clock_(clock) {}

  // A download of `total` bytes starts; its first reading.
  ProgressFigures Begin(std::int64_t total);
  // `sent` bytes of it went out (kept within 0..total); a reading when one is due.
  std::optional<ProgressFigures> Update(std::int64_t sent);
  // The latest figures again when a reading is due, so rate and time left stay live.
  std::optional<ProgressFigures> Refresh() { return Update(sent_); }
  // The download ended (done or not): its last reading; nullopt when none runs.
  std::optional<ProgressFigures> End();

  bool Running() const { return running_; }

 private:
  ProgressFigures Read(Clock::TimePoint now);
  std::optional<double> Rate(Clock::TimePoint now);

  Clock& clock_;
  RedrawThrottle throttle_{kReadingInterval};
  bool running_ = false;
  std::int64_t total_ = 0;
  std::int64_t sent_ = 0;
  RecentRate rate_{kRateWindow};
};

}  // namespace zelt
