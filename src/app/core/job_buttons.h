#pragma once

#include <functional>
#include <string_view>

#include "app/core/button_jobs.h"
#include "app/core/handler_guard.h"
#include "app/core/job_window.h"
#include "app/core/message_boxes.h"

namespace zelt::app {

// Asked when the main window is closed while a port job runs.
inline constexpr const char* kStopAndCloseText = "A download is running. Stop it and close?";

// What a close request of the main window comes to.
enum class CloseRequest {
  CloseNow,       // no job runs
  CloseAfterJob,  // the job has been asked to stop; the window closes as it ends
  StayOpen,       // the operator let the job go on
};

// The job buttons of one main window, the same in both windows: presses run their jobs
// under the one-job lock; while a port job holds it every port job button looks
// disabled (it still takes the focus and the keys, so the keywords typed on Button1 and
// the countdown go on); a close during a job asks first and stops the job cleanly.
class JobButtons {
 public:
  // `closeWindow` closes the window for good; it is called once a stopped job has ended.
  JobButtons(JobWindow& window, MessageBoxes& boxes, std::function<void()> closeWindow);

  // A click on the control named `control` (see PressButton).
  bool Press(std::string_view control, const std::function<void(WindowJob)>& run);

  // The window is being closed. Asks "Stop it and close?" while a port job runs (once:
  // a second close while the job winds down is CloseAfterJob at once).
  CloseRequest RequestClose();

  // For the job host's link: true once the operator chose to stop the running job.
  bool StopRequested() const { return lock_.StopRequested(); }
  const JobLock& Lock() const { return lock_; }

 private:
  void ShowLocked(bool locked);

  JobWindow& window_;
  MessageBoxes& boxes_;
  std::function<void()> closeWindow_;
  JobLock lock_;
  bool closing_ = false;
};

}  // namespace zelt::app
