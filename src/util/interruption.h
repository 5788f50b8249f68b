#pragma once

#include <stdexcept>

namespace zelt {

// Thrown out of a job once its front end asked it to stop (Ctrl-C on the command line):
// out of a write the device does not take, a wait for clear-to-send, the loading of a
// file or a pause. Every job is exception-safe: its TCom closes the port on the way out.
class Interrupted : public std::runtime_error {
 public:
  Interrupted() : std::runtime_error("Interrupted") {}
};

}  // namespace zelt
