#pragma once

#include <string>

#include "net/network_timeouts.h"

namespace zelt {

// Whether a network printer answers now: a connection opened and closed again at once,
// nothing sent.
struct NetworkProbe {
  bool answers = false;
  std::string address;  // the address that answered
  std::string problem;  // why it did not, when it did not
};

NetworkProbe ProbeNetworkPrinter(const std::string& device, const NetworkTimeouts& timeouts);

}  // namespace zelt
