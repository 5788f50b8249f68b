/*
 * Turns the first Ctrl-C into a flag that a job polls; the default action is then back for the
 * next.
 */
#include "interrupt.h"

#include <csignal>

namespace zelt::cli {
namespace {

volatile std::sig_atomic_t interruptRequested = 0;

void OnInterrupt(int) {
  interruptRequested = 1;
  std::signal(SIGINT, SIG_DFL);
}

}  // namespace

InterruptWatch ProcessInterruptWatch() {
  return {
      [] { std::signal(SIGINT, OnInterrupt); },
      [] { return interruptRequested != 0; },
  };
}

}  // namespace zelt::cli
