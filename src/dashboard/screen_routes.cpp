#include "dashboard/screen_routes.h"

#include <optional>
#include <utility>

#include "dashboard/http_server.h"
#include "dashboard/http_session.h"
#include "dashboard/page_route.h"
#include "dashboard/station_relay.h"
#include "dashboard/stations_api.h"

namespace zelt::dashboard {

namespace http = boost::beast::http;

// One browser's stream of the screen: the "station" events the fan-out hands it, kept
// until its connection takes them.
class ScreenRoutes::Viewer : public EventFeed {
 public:
  explicit Viewer(ScreenRoutes& routes) : routes_(routes) {}
  ~Viewer() override { routes_.Leave(); }
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  void Push(const std::string& data) {
    if (!data.empty()) outbox_ += SseFrame("station", data);
  }
  std::string Take() override { return std::exchange(outbox_, {}); }
  std::string Heartbeat() override { return {}; }
  // A browser this far behind starts over: it connects again and gets every bench's state.
  bool Overflowed() const override { return outbox_.size() > kMaxOutbox; }

 private:
  ScreenRoutes& routes_;
  std::string outbox_;
};

void ScreenRoutes::Begin(HttpServer& server) {
  fanOut_ =
      std::make_unique<StationFanOut>(server.Executor(), stations_, [this, &server](const std::string& data) {
        viewers_.remove_if([](const std::weak_ptr<Viewer>& weak) { return weak.expired(); });
        for (const std::weak_ptr<Viewer>& weak : viewers_) {
          if (const auto viewer = weak.lock()) viewer->Push(data);
        }
        server.Pump();
      });
}

void ScreenRoutes::Stopped() { fanOut_.reset(); }

void ScreenRoutes::Leave() {
  if (fanOut_) fanOut_->Leave();
}

void ScreenRoutes::Answer(HttpSession& session, const HttpRequest& request, const std::string& path) {
  const unsigned version = request.version();
  if (path == "/" || path == "/index.html") return ReplyWithPage(session, request);
  if (path == "/api/stations") {
    return session.Reply(request, HttpSession::Response{http::status::ok, version}, StationsJson(stations_),
                         "application/json");
  }
  if (path == "/api/events") {
    // Every bench's events in one stream, as they come: a browser holds one connection
    // however many benches it shows.
    if (request.method() == http::verb::head) return session.StartEventStream(request, nullptr, {});
    std::string first;
    for (const std::string& data : fanOut_->Join()) first += SseFrame("station", data);
    auto viewer = std::make_shared<Viewer>(*this);
    viewers_.push_back(viewer);
    return session.StartEventStream(request, std::move(viewer), first);
  }
  const std::optional<StationTarget> station = ParseStationTarget(path, stations_.size());
  if (!station || request.method() != http::verb::get) {
    return session.Reply(request, HttpSession::Response{http::status::not_found, version}, "Not found\n");
  }
  // The bench's answer ends the connection: it carries no length when it is a stream.
  session.HandOver([this, &station](boost::beast::tcp_stream& browser, std::function<void()> done) {
    const auto relay = RelayToStation(browser, stations_[station->index], station->target, std::move(done));
    return std::function<void()>([relay] { relay->Cancel(); });
  });
}

}  // namespace zelt::dashboard
