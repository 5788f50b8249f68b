#include <atomic>
#include <csignal>

#include "cli/interrupt.h"

namespace zelt::cli {
namespace {

std::atomic<int> interruptSignals{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnInterrupt(int signal) {
  // The second signal may have come while the first was on its way into a blocking
  // call; after it the usual action returns.
  if (interruptSignals.fetch_add(1) >= 1) ::signal(signal, SIG_DFL);
}

void Arm() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked write, read or open returns EINTR
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

InterruptWatch ProcessInterruptWatch() {
  return {Arm, [] { return interruptSignals.load() != 0; }};
}

void IgnoreBrokenPipes() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace zelt::cli
