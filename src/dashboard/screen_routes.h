#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "dashboard/http_routes.h"
#include "dashboard/station_fan_out.h"
#include "dashboard/station_url.h"

namespace zelt::dashboard {

// The several-stations screen: the same page, the list of benches, every bench's events
// in one stream (read once from each bench, whatever the number of browsers), and each
// bench's /api/state, /api/events and /logs/ passed on from its own dashboard.
class ScreenRoutes : public HttpRoutes {
 public:
  explicit ScreenRoutes(std::vector<StationUrl> stations) : stations_(std::move(stations)) {}

  void Begin(HttpServer& server) override;
  void Answer(HttpSession& session, const HttpRequest& request, const std::string& path) override;
  void Stopping() override {}
  void Stopped() override;

  // What a browser of the screen may fall behind by.
  static constexpr std::size_t kMaxOutbox = 4 * 1024 * 1024;

 private:
  class Viewer;
  void Leave();

  std::vector<StationUrl> stations_;
  // The screen's one reader of each bench; gone before the server's io_context.
  std::unique_ptr<StationFanOut> fanOut_;
  std::list<std::weak_ptr<Viewer>> viewers_;
};

}  // namespace zelt::dashboard
