#include <atomic>
#include <csignal>

#include "cli/interrupt.h"

namespace zelt::cli {
namespace {

// Set on the thread Windows starts for Ctrl-C, read by the jobs on theirs.
std::atomic<int> interruptRequested{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnInterrupt(int) {
  interruptRequested.store(1);
  std::signal(SIGINT, SIG_DFL);
}

}  // namespace

// Ctrl-C reaches the job between its steps and a write the printer does not take (the
// port waits for it in slices and cancels it); a second Ctrl-C ends the program.
InterruptWatch ProcessInterruptWatch() {
  return {
      [] { std::signal(SIGINT, OnInterrupt); },
      [] { return interruptRequested.load() != 0; },
  };
}

// Windows has no SIGPIPE: a write to a closed pipe fails with its error already.
void IgnoreBrokenPipes() {}

}  // namespace zelt::cli
