/*
 * Runs button presses under the job lock and lets a close request end a running job first.
 * RequestClose only sets closing_ and asks the job to stop; the Press that started the job closes
 * the window once the job has returned.
 */
#include "app/core/job_buttons.h"

#include <optional>
#include <utility>

#include "app/core/app_title.h"
#include "app/core/window_jobs.h"

namespace zelt::app {

JobButtons::JobButtons(JobWindow& window, MessageBoxes& boxes, std::function<void()> closeWindow)
    : window_(window), boxes_(boxes), closeWindow_(std::move(closeWindow)) {}

void JobButtons::ShowLocked(bool locked) {
  for (const ButtonJob& button : ButtonJobs()) {
    if (button.usesPort) window_.SetLooksLocked(button.button, locked);
  }
}

bool JobButtons::Press(std::string_view control, const std::function<void(WindowJob)>& run) {
  const std::optional<ButtonJob> button = JobOfButton(control);
  if (!button) return false;
  // A press during a job must not reach ShowLocked(false) below, or the buttons would look free
  // while the first job still runs.
  if (!button->usesPort || lock_.Held()) return PressButton(control, lock_, boxes_, run);

  ShowLocked(true);
  PressButton(control, lock_, boxes_, run);
  ShowLocked(false);
  if (closing_) {
    closing_ = false;
    closeWindow_();
  }
  return true;
}

CloseRequest JobButtons::RequestClose() {
  if (!lock_.Held()) return CloseRequest::CloseNow;
  if (closing_) return CloseRequest::CloseAfterJob;
  if (!boxes_.AskYesNo(kAppTitle, kStopAndCloseText)) return CloseRequest::StayOpen;
  closing_ = true;
  lock_.RequestStop();
  return CloseRequest::CloseAfterJob;
}

}  // namespace zelt::app
