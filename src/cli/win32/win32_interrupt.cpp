#include <csignal>

#include "cli/interrupt.h"

namespace zelt::cli {
namespace {

volatile std::sig_atomic_t interruptRequested = 0;

void OnInterrupt(int) {
  interruptRequested = 1;
  std::signal(SIGINT, SIG_DFL);
}

}  // namespace

// Ctrl-C reaches the job between its steps; a blocked WriteFile is not cut short.
InterruptWatch ProcessInterruptWatch() {
  return {
      [] { std::signal(SIGINT, OnInterrupt); },
      [] { return interruptRequested != 0; },
  };
}

// Windows has no SIGPIPE: a write to a closed pipe fails with its error already.
void IgnoreBrokenPipes() {}

}  // namespace zelt::cli
