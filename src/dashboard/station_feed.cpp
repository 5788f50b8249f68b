/*
 * Keeps reading one bench's events until stopped: Start makes a Call, the Call passes parsed
 * events to the listener, and a failure goes through Down, which reports it and sets the timer for
 * the next Start. The feed owns its Call, while the Call and the timer hold only weak pointers
 * back, so dropping the feed ends the retries. The feed itself must be held by a shared_ptr before
 * Start.
 */
#include "dashboard/station_feed.h"

#include <utility>

namespace zelt::dashboard {

namespace http = boost::beast::http;

class StationFeed::Call : public StationCall {
 public:
  Call(StationFeed& feed, const boost::asio::any_io_executor& executor, const StationUrl& station)
      : StationCall(executor, station, "/api/events"), feed_(feed.weak_from_this()) {}

 private:
  void OnHead(const Head& head, bool complete) override {
    if (head.result() == http::status::unauthorized) {
      return OnFail("it asks for a token: give its address with ?token= as it printed it");
    }
    if (head.result() != http::status::ok || head[http::field::content_type] != "text/event-stream" ||
        complete) {
      return OnFail("it answered " + std::to_string(head.result_int()) + " " + std::string(head.reason()) +
                    ", not a bench's events");
    }
    ReadBody();
  }

  void OnBody(std::string_view bytes, bool last) override {
    // The lock keeps the feed alive during the loop, even if a listener drops the last other
    // reference to it.
    const auto feed = feed_.lock();
    if (!feed || Cancelled()) return;
    const auto events = reader_.Add(bytes);
    if (!events) return OnFail("its events are not a bench's");
    for (const SseEvent& event : *events) feed->listener_.event(event);
    if (last) return OnFail("it ended the events");
    ReadBody();
  }

  void OnFail(const std::string& why) override {
    Cancel();
    // An empty reason comes from a cancelled call and must not lead to a retry.
    if (const auto feed = feed_.lock(); feed && !why.empty()) feed->Down(why);
  }

  std::weak_ptr<StationFeed> feed_;
  SseReader reader_;
};

StationFeed::StationFeed(const boost::asio::any_io_executor& executor, StationUrl station, Listener listener)
    : executor_(executor), station_(std::move(station)), listener_(std::move(listener)), retry_(executor) {}

void StationFeed::Start() {
  // Cancelling the timer cannot recall a handler already queued, so a retry can still arrive after
  // Stop; this check ends it.
  if (stopped_) return;
  call_ = std::make_shared<Call>(*this, executor_, station_);
  call_->Start();
}

void StationFeed::Stop() {
  stopped_ = true;
  retry_.cancel();
  if (const auto call = std::exchange(call_, {})) call->Cancel();
}

void StationFeed::Down(const std::string& why) {
  if (stopped_) return;
  listener_.down(why);
  retry_.expires_after(kRetry);
  retry_.async_wait([weak = weak_from_this()](boost::system::error_code error) {
    if (const auto self = weak.lock(); self && !error) self->Start();
  });
}

}  // namespace zelt::dashboard
