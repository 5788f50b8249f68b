#pragma once

#include <string>

#include "dashboard/dashboard_source.h"
#include "dashboard/http_routes.h"

namespace zelt::dashboard {

// A bench's own dashboard: the page, /api/state, /api/events (Server-Sent Events) and
// /logs/LABEL, all from its source. A browser that reads slowly misses events and gets
// the whole state again; the source never waits for it.
class BenchRoutes : public HttpRoutes {
 public:
  explicit BenchRoutes(DashboardSource& source) : source_(source) {}

  void Begin(HttpServer& server) override;
  void Answer(HttpSession& session, const HttpRequest& request, const std::string& path) override;
  void Stopping() override;
  void Stopped() override {}

 private:
  DashboardSource& source_;
};

}  // namespace zelt::dashboard
