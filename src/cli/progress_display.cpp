/*
 * Shows a download's progress as a redrawn bar or as JSON lines. Begin starts the meter, Update
 * and Refresh draw only when it hands back figures, and End draws the last ones and closes the
 * line. lineOpen_ and lineLength_ describe the bar on screen and are kept by Draw and BreakLine.
 */
#include "cli/progress_display.h"

#include <ostream>

namespace zelt::cli {

ProgressDisplay::ProgressDisplay(ProgressMode mode, std::ostream& err, Clock& clock)
    : mode_(mode), err_(err), meter_(clock) {}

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
  Draw(meter_.Begin(total), false);
}

void ProgressDisplay::Update(std::int64_t sent) {
  if (const auto figures = meter_.Update(sent)) Draw(*figures, false);
}

void ProgressDisplay::Refresh() {
  if (const auto figures = meter_.Refresh()) Draw(*figures, false);
}

void ProgressDisplay::End() {
  const auto figures = meter_.End();
  if (!figures) return;
  Draw(*figures, true);
  BreakLine();
}

void ProgressDisplay::BreakLine() {
  if (!lineOpen_) return;
  err_ << '\n' << std::flush;
  lineOpen_ = false;
  lineLength_ = 0;
}

void ProgressDisplay::Draw(const ProgressFigures& figures, bool final) {
  if (mode_ == ProgressMode::Json) {
    // Each object ends its own line, so lineOpen_ is not set here and BreakLine has nothing to
    // finish.
    err_ << ProgressJsonLine(job_, pass_, figures, final, step_, steps_) << '\n' << std::flush;
    return;
  }
  const std::string text = (stepTitle_.empty() ? "" : stepTitle_ + "  ") + ProgressBarText(figures);
  // Blanks cover whatever a longer previous line left on screen.
  const std::size_t padding = lineLength_ > text.size() ? lineLength_ - text.size() : 0;
  // After a 60-character line, a 57-character one gets 3 blanks.
  err_ << '\r' << text << std::string(padding, ' ') << std::flush;
  lineOpen_ = true;
  lineLength_ = text.size();
}

}  // namespace zelt::cli
