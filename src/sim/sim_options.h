#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/tcp_device.h"
#include "sim/fault_spec.h"

namespace zelt::sim {

struct SimOptions {
  std::vector<std::string> linkPaths;  // one virtual printer per link, all in this process
  std::optional<TcpAddress> listen;    // set: a network printer on this address, not a link
  long baud = 0;                       // 0: read as fast as the bytes come
  std::string saveFolder;              // empty: bodies are not kept
  std::string recordPath;              // empty: the bytes received are not kept as they came
  bool json = false;
  int idleMs = 500;                 // a silence this long ends the job in progress
  std::uint64_t jobs = 0;           // 0: run until stopped
  std::vector<FaultChoice> faults;  // at most one for each link, or one for all
  std::uint64_t faultSeed = 0;      // what random faults are drawn from
};

// The fault of the printer on link number `linkNumber` (its path `link`; empty for the
// network printer), drawn now when it is a random one; nullopt: it behaves.
std::optional<Fault> FaultOf(const SimOptions& options, const std::string& link, std::uint64_t linkNumber);

}  // namespace zelt::sim
