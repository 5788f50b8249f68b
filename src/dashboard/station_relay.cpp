#include "dashboard/station_relay.h"

#include <boost/asio/write.hpp>
#include <chrono>
#include <sstream>
#include <string_view>
#include <utility>

namespace zelt::dashboard {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

constexpr auto kBrowserWriteTimeout = std::chrono::seconds(20);

// What the screen asks a bench for comes back as one of these; anything else as text.
std::string RelayedType(std::string_view type) {
  for (const char* known : {"text/event-stream", "application/json", "text/plain; charset=utf-8"}) {
    if (type == known) return known;
  }
  return "text/plain; charset=utf-8";
}

// The head the browser gets: the status, the kind of the body, and the end of the
// connection as the body's end.
std::string HeadText(http::response<http::empty_body>& head, std::string_view type) {
  head.set(http::field::content_type, type);
  head.set(http::field::cache_control, "no-store");
  head.set("X-Content-Type-Options", "nosniff");
  head.keep_alive(false);
  std::ostringstream serialized;
  serialized << head;
  return serialized.str();
}

class Relay : public StationCall {
 public:
  Relay(beast::tcp_stream& browser, StationUrl station, std::string target, std::function<void()> done)
      : StationCall(browser.get_executor(), std::move(station), std::move(target)),
        browser_(browser),
        done_(std::move(done)) {}

 private:
  // The bench's status and the kind of its body; none of its other fields (a cookie, a
  // location) reach a page of this screen.
  void OnHead(const Head& head, bool complete) override {
    if (head.result() == http::status::unauthorized) {
      return OnFail("it asks for a token: give its address with ?token= as it printed it");
    }
    http::response<http::empty_body> passed;
    passed.version(11);
    passed.result(head.result_int());
    passed.reason(head.reason());
    WriteBrowser(HeadText(passed, RelayedType(head[http::field::content_type])), complete);
  }

  void OnBody(std::string_view bytes, bool last) override { WriteBrowser(std::string(bytes), last); }

  void OnFail(const std::string& why) override {
    if (Cancelled() || answered_) return Finish();
    const std::string body = "The bench at " + Station().Name() + " is not answering: " + why + "\n";
    http::response<http::empty_body> failed{http::status::bad_gateway, 11};
    failed.content_length(body.size());
    WriteBrowser(HeadText(failed, "text/plain; charset=utf-8") + body, true);
  }

  void WriteBrowser(std::string data, bool last) {
    answered_ = true;
    auto shared = std::make_shared<std::string>(std::move(data));
    browser_.expires_after(kBrowserWriteTimeout);
    asio::async_write(browser_, asio::buffer(*shared),
                      [self = shared_from_this(), shared, last](beast::error_code error, std::size_t) {
                        auto& relay = static_cast<Relay&>(*self);
                        if (error || last || relay.Cancelled()) return relay.Finish();
                        relay.browser_.expires_never();
                        relay.ReadBody();
                      });
  }

  void Finish() {
    if (!done_) return;
    Cancel();
    std::exchange(done_, {})();
  }

  beast::tcp_stream& browser_;
  std::function<void()> done_;
  bool answered_ = false;
};

}  // namespace

std::shared_ptr<StationCall> RelayToStation(beast::tcp_stream& browser, const StationUrl& station,
                                            std::string target, std::function<void()> done) {
  auto relay = std::make_shared<Relay>(browser, station, std::move(target), std::move(done));
  relay->Start();
  return relay;
}

}  // namespace zelt::dashboard
