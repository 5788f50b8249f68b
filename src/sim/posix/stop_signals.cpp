/*
 * Turns stop signals into a flag and a byte on a pipe. A signal handler gets no object to work on,
 * so both live in globals, which allows one StopSignals at a time.
 */
#include "sim/posix/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace zelt::sim {
namespace {

int g_pipe[2] = {-1, -1};
// Read by every link's thread: an atomic, lock-free so the handler may set it.
std::atomic<bool> g_raised{false};
static_assert(std::atomic<bool>::is_always_lock_free);
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void OnStopSignal(int) {
  const int saved = errno;
  g_raised.store(true);
  const char byte = 1;
  // A full pipe makes this write fail without blocking, which loses nothing: the pipe is readable
  // already and the flag is set.
  [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

StopSignals::StopSignals() {
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot create a pipe");
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : kSignals) sigaction(signal, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
}

StopSignals::~StopSignals() {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  // The handlers go before the pipe closes; otherwise a late signal would write to a closed or
  // reused descriptor.
  for (const int signal : kSignals) sigaction(signal, &fallback, nullptr);
  close(g_pipe[0]);
  close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}

int StopSignals::Fd() const { return g_pipe[0]; }
bool StopSignals::Raised() const { return g_raised.load(); }

}  // namespace zelt::sim
