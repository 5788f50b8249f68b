#include "app/core/handler_guard.h"

#include <exception>

#include "app/core/app_title.h"
#include "util/interruption.h"

namespace zelt::app {

void RunGuarded(MessageBoxes& boxes, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    boxes.Error(kAppTitle, error.what());
  } catch (...) {
    boxes.Error(kAppTitle, "");
  }
}

bool JobLock::RunJob(MessageBoxes& boxes, const std::function<void()>& handler) {
  if (held_) return false;
  held_ = true;
  stopRequested_ = false;
  RunGuarded(boxes, [this, &handler] {
    try {
      handler();
    } catch (const Interrupted&) {
      if (!stopRequested_) throw;  // not the operator's doing: shown like any failure
    }
  });  // catches everything, so the lock is always released
  held_ = false;
  stopRequested_ = false;
  return true;
}

}  // namespace zelt::app
