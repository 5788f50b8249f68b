#pragma once

#include <functional>
#include <stdexcept>

namespace zelt::cli {

// Thrown out of a job's pause, message pump or progress step once Ctrl-C was pressed.
// Every job is exception-safe: its TCom closes the port on the way out.
class Interrupted : public std::runtime_error {
 public:
  Interrupted() : std::runtime_error("Interrupted") {}
};

// How a run learns of Ctrl-C. The file commands arm it before their job starts, so
// the job can end with the port closed and say what went out; until then, and for
// the other commands, Ctrl-C ends the program as usual.
struct InterruptWatch {
  std::function<void()> arm;
  std::function<bool()> requested;
};

// The process's own: a SIGINT handler that sets a flag. The handler steps aside after
// the first Ctrl-C, so a second one ends a program stuck elsewhere at once.
InterruptWatch ProcessInterruptWatch();

}  // namespace zelt::cli
