/*
 * Keeps a fault's state, which moves one way from waiting to striking to over, driven by the byte
 * count and the time given to Advance.
 */
#include "sim/fault_schedule.h"

#include <algorithm>

namespace zelt::sim {

bool FaultSchedule::HoldsBackTheSender(FaultKind kind) {
  return kind == FaultKind::CtsOff || kind == FaultKind::StopReading || kind == FaultKind::NeverRead;
}

FaultSchedule::Step FaultSchedule::Advance(Clock::time_point now) {
  if (!fault_ || over_) return Step::None;
  if (!striking_) {
    if (received_ < fault_->offset) return Step::None;
    striking_ = true;
    if (fault_->lasts) ends_ = now + *fault_->lasts;
    return Step::Strike;
  }
  // A reset is over once done; the others end when their time is up.
  if (fault_->kind == FaultKind::Reset || (fault_->lasts && now >= ends_)) {
    striking_ = false;
    over_ = true;
    return Step::End;
  }
  return Step::None;
}

std::size_t FaultSchedule::ReadLimit(std::size_t want) const {
  // With offset 5000 and 4990 bytes received, a wish for 4096 is cut to 10. At the offset it gives
  // 0 until Advance strikes; reading past the limit would make the subtraction wrap.
  if (!fault_ || striking_ || over_) return want;
  return static_cast<std::size_t>(std::min<std::uint64_t>(want, fault_->offset - received_));
}

int FaultSchedule::MillisecondsToEnd(Clock::time_point now) const {
  if (!striking_) return -1;
  if (fault_->kind == FaultKind::Reset) return 0;
  if (!fault_->lasts) return -1;
  // Rounded up, so that a wait of this length does not end just before the fault does.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(ends_ - now).count();
  return static_cast<int>(std::max<long long>(0, left));
}

}  // namespace zelt::sim
