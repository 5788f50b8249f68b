#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/tcp_device.h"

namespace zelt::sim {

struct SimOptions {
  std::vector<std::string> linkPaths;  // one virtual printer per link, all in this process
  std::optional<TcpAddress> listen;    // set: a network printer on this address, not a link
  long baud = 0;                       // 0: read as fast as the bytes come
  std::string saveFolder;              // empty: bodies are not kept
  bool json = false;
  int idleMs = 500;        // a silence this long ends the job in progress
  std::uint64_t jobs = 0;  // 0: run until stopped
};

}  // namespace zelt::sim
