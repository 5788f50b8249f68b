#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/fault_spec.h"

namespace zelt::sim {

// When a printer's fault strikes and ends: it strikes once, when the bytes received
// reach its offset, and ends when its time is up (never, for a fault for good; at
// once for a reset).
class FaultSchedule {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Step { None, Strike, End };

  explicit FaultSchedule(std::optional<Fault> fault) : fault_(fault) {}

  // What happens at `now`: the fault strikes, ends, or nothing changes.
  Step Advance(Clock::time_point now);
  // How many of `want` bytes may be read before the fault must strike.
  std::size_t ReadLimit(std::size_t want) const;
  void Received(std::size_t count) { received_ += count; }

  bool Striking(FaultKind kind) const { return striking_ && fault_ && fault_->kind == kind; }
  // The printer itself keeps the sender's bytes from coming (it reads nothing or holds
  // clear-to-send off): the quiet meanwhile is the printer's pause, not the sender's.
  static bool HoldsBackTheSender(FaultKind kind);
  bool HoldingBackTheSender() const { return striking_ && fault_ && HoldsBackTheSender(fault_->kind); }
  // Milliseconds until the fault ends by time; -1 when there is nothing to wait for.
  int MillisecondsToEnd(Clock::time_point now) const;
  const std::optional<Fault>& Planned() const { return fault_; }
  std::uint64_t BytesReceived() const { return received_; }

 private:
  std::optional<Fault> fault_;
  std::uint64_t received_ = 0;
  bool striking_ = false;
  bool over_ = false;
  Clock::time_point ends_{};
};

}  // namespace zelt::sim
