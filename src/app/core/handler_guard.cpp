#include "app/core/handler_guard.h"

#include <exception>

#include "app/core/app_title.h"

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
  RunGuarded(boxes, handler);  // catches everything, so the lock is always released
  held_ = false;
  return true;
}

}  // namespace zelt::app
