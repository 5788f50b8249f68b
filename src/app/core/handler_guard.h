#pragma once

#include <functional>

#include "app/core/message_boxes.h"

namespace zelt::app {

// Runs one event handler. An exception that escapes it (a serial port that refuses its
// settings, a file that cannot be read) ends the handler and is shown in an error box
// with its message and the application title; the window goes on.
void RunGuarded(MessageBoxes& boxes, const std::function<void()>& handler);

// One port job at a time. A transfer runs the message pump, so a click on another job
// button arrives while the first job still holds the port; its bytes would land in the
// middle of the first job's stream (or, on a locked device, it would fail with an open
// error box). Such a click is ignored: the job buttons are locked while a job runs.
// Key presses (the keywords), the timer and the dialogs are not job handlers and go on.
class JobLock {
 public:
  bool Held() const { return held_; }

  // Runs `handler` guarded as above, unless a job already runs; true if it ran. A job
  // that ends with Interrupted after RequestStop was asked for by the operator and
  // shows no error box.
  bool RunJob(MessageBoxes& boxes, const std::function<void()>& handler);

  // Asks the running job to stop; a no-op when none runs. The next job starts afresh.
  void RequestStop() {
    if (held_) stopRequested_ = true;
  }
  bool StopRequested() const { return stopRequested_; }

 private:
  bool held_ = false;
  bool stopRequested_ = false;
};

}  // namespace zelt::app
