/*
 * Calls a handler and turns whatever it throws into an error box.
 */
#include "handler_guard.h"

#include <exception>

#include "app_title.h"

namespace zelt::app {

void RunGuarded(MessageBoxes& boxes, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    boxes.Error(kAppTitle, error.what());
  } catch (...) {
    // Such an exception carries no what() text to show.
    boxes.Error(kAppTitle, "");
  }
}

}  // namespace zelt::app
