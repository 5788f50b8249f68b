#pragma once

#include <functional>
#include <stdexcept>

namespace zelt {

// Thrown out of a job once its front end asked it to stop (Ctrl-C on the command line):
// out of a write the device does not take, a wait for clear-to-send, the loading of a
// file or a pause. Every job is exception-safe: its TCom closes the port on the way out.
class Interrupted : public std::runtime_error {
 public:
  Interrupted() : std::runtime_error("Interrupted") {}
};

// How a front end learns of a stop request (Ctrl-C). A job arms it before it starts, so
// it can end with the port closed and say what went out; until then the front end may
// end the program as usual. Either may be empty: no request ever comes.
struct InterruptWatch {
  std::function<void()> arm;
  std::function<bool()> requested;
};

}  // namespace zelt
