#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dashboard/dashboard_access.h"
#include "dashboard/dashboard_source.h"
#include "dashboard/station_url.h"

namespace zelt::dashboard {

struct DashboardServerSetup {
  DashboardAddress address;
  std::string token;               // empty: no token asked for (loopback only)
  std::vector<std::string> hosts;  // --dashboard-host: further names a request's Host may carry
};

// The several-stations screen: the same page, one bench beside the other, each bench's
// /api/state, /api/events and /logs/ passed on from its own dashboard.
struct StationsSetup {
  DashboardServerSetup server;
  std::vector<StationUrl> stations;
};

// The dashboard's HTTP server on a thread of its own, GET and HEAD only: a bench's page,
// /api/state, /api/events (Server-Sent Events) and /logs/LABEL from its source, or the
// several-stations screen. One HTTP session serves both; each has its own routes.
//
// Boost.Beast over Boost.Asio: header-only in Debian's libboost-dev and builds with
// MinGW alike. Debian's cpp-httplib is a Linux shared library with a split header, which
// the Windows build cannot use.
class DashboardServer {
 public:
  // Binds at once: throws std::runtime_error saying why when the address cannot serve.
  DashboardServer(DashboardSource& source, const DashboardServerSetup& setup);
  explicit DashboardServer(StationsSetup stations);
  ~DashboardServer();
  DashboardServer(const DashboardServer&) = delete;
  DashboardServer& operator=(const DashboardServer&) = delete;

  // The port it listens on (the one the system chose for port 0).
  std::uint16_t Port() const;
  // Tells the browsers the run is over and closes every connection; waits for the thread.
  void Stop();

  // Browsers served at once; the next is answered 503.
  static constexpr int kMaxClients = 32;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zelt::dashboard
