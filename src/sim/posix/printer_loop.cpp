#include "sim/posix/printer_loop.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/posix/pty_link.h"
#include "sim/posix/stop_signals.h"
#include "sim/posix/tcp_listener.h"
#include "sim/simulated_printer.h"

namespace zelt::sim {
namespace {

// What waiting on the link brought.
enum class Wait { Bytes, Silence, Nothing, Stop, Failed };

// Waits for bytes on the link, a stop signal, or `timeoutMs` of silence (-1: for ever).
Wait WaitForInput(const PrinterInput& input, const StopSignals& stop, int timeoutMs) {
  pollfd fds[2] = {{input.Fd(), POLLIN, 0}, {stop.Fd(), POLLIN, 0}};
  const int ready = poll(fds, 2, timeoutMs);
  if (ready < 0) {
    if (errno == EINTR) return Wait::Nothing;
    std::fprintf(stderr, "zelt-printer-sim: poll failed: %s\n", std::strerror(errno));
    return Wait::Failed;
  }
  if (stop.Raised() || fds[1].revents != 0) return Wait::Stop;
  if (ready == 0) return Wait::Silence;
  if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return Wait::Nothing;
  return Wait::Bytes;
}

// Reads what came into the printer; false when reading failed.
bool ReadInto(PrinterInput& input, std::vector<std::uint8_t>& buffer, SimulatedPrinter& printer) {
  const ssize_t got = input.Read(buffer.data(), buffer.size());
  if (got < 0) {
    std::fprintf(stderr, "zelt-printer-sim: reading the line failed: %s\n", std::strerror(errno));
    return false;
  }
  if (got > 0) printer.Take({buffer.data(), static_cast<std::size_t>(got)});
  return true;
}

int Loop(const SimOptions& options, PrinterInput& input, StopSignals& stop, const std::string& tag) {
  SimulatedPrinter printer(options, tag);
  std::vector<std::uint8_t> buffer(printer.SliceSize());

  std::fprintf(stderr, "zelt-printer-sim: listening on %s\n", input.Where().c_str());
  std::fflush(stderr);

  while (!printer.EnoughJobs()) {
    const Wait wait = WaitForInput(input, stop, printer.WaitMilliseconds());
    if (wait == Wait::Failed) return 1;
    if (wait == Wait::Stop) break;
    if (wait == Wait::Silence) printer.EndOfInput();
    if (wait == Wait::Bytes && !ReadInto(input, buffer, printer)) return 1;
  }
  // Stopped or done: a job still arriving is reported with what came.
  if (!printer.EnoughJobs()) printer.EndOfInput();
  return 0;
}

}  // namespace

int RunPrinter(const SimOptions& options) {
  try {
    StopSignals stop;
    if (options.listen) {
      TcpListener listener(*options.listen, options.baud);
      return Loop(options, listener, stop, {});
    }
    if (options.linkPaths.size() == 1) {
      PtyLink link(options.linkPaths.front());
      return Loop(options, link, stop, {});
    }
    // Every link is made before any printer listens, so a link that cannot be made
    // fails the whole run at once.
    std::vector<std::unique_ptr<PtyLink>> links;
    for (const std::string& path : options.linkPaths) links.push_back(std::make_unique<PtyLink>(path));
    std::vector<int> results(links.size(), 0);
    std::vector<std::thread> printers;
    for (std::size_t i = 0; i < links.size(); ++i) {
      printers.emplace_back([&, i] { results[i] = Loop(options, *links[i], stop, links[i]->LinkPath()); });
    }
    for (std::thread& printer : printers) printer.join();
    return *std::max_element(results.begin(), results.end());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zelt-printer-sim: %s\n", error.what());
    return 1;
  }
}

}  // namespace zelt::sim
