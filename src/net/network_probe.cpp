/*
 * Tests a network printer by parsing its device text, connecting and closing again; a failed parse
 * or connect comes back as the problem text.
 */
#include "net/network_probe.h"

#include <algorithm>

#include "net/tcp_device.h"
#include "net/tcp_link.h"

namespace zelt {

namespace {
// A listing should not wait as long as a job would.
constexpr std::chrono::milliseconds kProbeTimeout{2000};
}  // namespace

NetworkProbe ProbeNetworkPrinter(const std::string& device, const NetworkTimeouts& timeouts) {
  NetworkProbe probe;
  const TcpAddressParse parsed = ParseTcpDevice(device);
  if (!parsed.address) {
    probe.problem = parsed.problem;
    return probe;
  }
  NetworkTimeouts quick = timeouts;
  // The shorter limit wins: 10 s becomes 2 s, while 500 ms stays.
  quick.connect = std::min(timeouts.connect, kProbeTimeout);
  auto link = MakeSystemTcpLink();
  if (!link->Connect(*parsed.address, quick)) {
    probe.problem = link->LastErrorText();
    return probe;
  }
  probe.answers = true;
  probe.address = link->ConnectedAddress();
  link->Close();
  return probe;
}

}  // namespace zelt
