#include "cli/progress_display.h"

#include <algorithm>
#include <ostream>

namespace zelt::cli {

bool RedrawThrottle::Due(Clock::TimePoint now) {
  if (last_ && now - *last_ < interval_) return false;
  last_ = now;
  return true;
}

ProgressDisplay::ProgressDisplay(ProgressMode mode, std::ostream& err, Clock& clock)
    : mode_(mode), err_(err), clock_(clock) {}

void ProgressDisplay::SetJob(std::string job, int pass) {
  job_ = std::move(job);
  pass_ = pass;
}

void ProgressDisplay::SetStep(int step, int steps, std::string title) {
  step_ = step;
  steps_ = steps;
  stepTitle_ = std::move(title);
}

void ProgressDisplay::Begin(std::int64_t total) {
  if (mode_ == ProgressMode::None) return;
  BreakLine();
  running_ = true;
  total_ = std::max<std::int64_t>(total, 0);
  sent_ = 0;
  samples_.clear();
  throttle_.Reset();
  const Clock::TimePoint now = clock_.Now();
  samples_.push_back({now, 0});
  throttle_.Due(now);
  Draw(now, false);
}

void ProgressDisplay::Update(std::int64_t sent) {
  if (!running_) return;
  sent_ = std::clamp<std::int64_t>(sent, 0, total_);
  const Clock::TimePoint now = clock_.Now();
  if (throttle_.Due(now)) Draw(now, false);
}

void ProgressDisplay::End() {
  if (!running_) return;
  Draw(clock_.Now(), true);
  BreakLine();
  running_ = false;
}

void ProgressDisplay::BreakLine() {
  if (!lineOpen_) return;
  err_ << '\n' << std::flush;
  lineOpen_ = false;
  lineLength_ = 0;
}

std::optional<double> ProgressDisplay::Rate(Clock::TimePoint now) {
  if (samples_.empty() || now > samples_.back().time) samples_.push_back({now, sent_});
  // Keep one sample at or beyond the window's start, so the window is never empty.
  while (samples_.size() > 2 && now - samples_[1].time >= kRateWindow) samples_.pop_front();
  const Sample& oldest = samples_.front();
  const double seconds = std::chrono::duration<double>(now - oldest.time).count();
  if (seconds <= 0) return std::nullopt;
  return static_cast<double>(sent_ - oldest.sent) / seconds;
}

void ProgressDisplay::Draw(Clock::TimePoint now, bool final) {
  const ProgressFigures figures{sent_, total_, Rate(now)};
  if (mode_ == ProgressMode::Json) {
    err_ << ProgressJsonLine(job_, pass_, figures, final, step_, steps_) << '\n' << std::flush;
    return;
  }
  const std::string text = (stepTitle_.empty() ? "" : stepTitle_ + "  ") + ProgressBarText(figures);
  // Blanks cover whatever a longer previous line left on screen.
  const std::size_t padding = lineLength_ > text.size() ? lineLength_ - text.size() : 0;
  err_ << '\r' << text << std::string(padding, ' ') << std::flush;
  lineOpen_ = true;
  lineLength_ = text.size();
}

}  // namespace zelt::cli
