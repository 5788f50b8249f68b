#include "sim/posix/printer_loop.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/posix/printer_run.h"
#include "sim/posix/pty_link.h"
#include "sim/posix/stop_signals.h"
#include "sim/posix/tcp_listener.h"

namespace zelt::sim {
namespace {

// `tag` names the link in reports when there are several; `link` is its path, "" for
// the network printer.
int Loop(const SimOptions& options, PrinterInput& input, StopSignals& stop, const std::string& tag,
         const std::string& link, std::uint64_t linkNumber) {
  return PrinterRun(options, input, stop, tag, FaultOf(options, link, linkNumber)).Run();
}

}  // namespace

int RunPrinter(const SimOptions& options) {
  try {
    StopSignals stop;
    if (options.listen) {
      TcpListener listener(*options.listen, options.baud);
      return Loop(options, listener, stop, {}, {}, 0);
    }
    if (options.linkPaths.size() == 1) {
      PtyLink link(options.linkPaths.front());
      return Loop(options, link, stop, {}, link.LinkPath(), 0);
    }
    // Every link is made before any printer listens, so a link that cannot be made
    // fails the whole run at once.
    std::vector<std::unique_ptr<PtyLink>> links;
    links.reserve(options.linkPaths.size());
    for (const std::string& path : options.linkPaths) links.push_back(std::make_unique<PtyLink>(path));
    std::vector<int> results(links.size(), 0);
    std::vector<std::thread> printers;
    printers.reserve(links.size());
    for (std::size_t i = 0; i < links.size(); ++i) {
      printers.emplace_back([&, i] {
        results[i] = Loop(options, *links[i], stop, links[i]->LinkPath(), links[i]->LinkPath(), i);
      });
    }
    for (std::thread& printer : printers) printer.join();
    return *std::max_element(results.begin(), results.end());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zelt-printer-sim: %s\n", error.what());
    return 1;
  }
}

}  // namespace zelt::sim
