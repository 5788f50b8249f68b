/*
 * Answers from memory until kProbeInterval has passed since the last question was started.
 */
#include "line/network_presence.h"

namespace zelt {

bool NetworkPresence::Answers() {
  const Clock::TimePoint now = clock_.Now();
  if (askedAt_ && now - *askedAt_ < kProbeInterval) return answered_;
  askedAt_ = now;
  answered_ = answers_();
  return answered_;
}

}  // namespace zelt
