#pragma once

#include <functional>

#include "message_boxes.h"

namespace zelt::app {

// Runs one event handler. An exception that escapes it (a serial port that refuses its
// settings, a file that cannot be read) ends the handler and is shown in an error box
// with its message and the application title; the window goes on.
void RunGuarded(MessageBoxes& boxes, const std::function<void()>& handler);

}  // namespace zelt::app
