#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dashboard/sse_reader.h"
#include "dashboard/station_feed.h"
#include "dashboard/station_url.h"

namespace zelt::dashboard {

// The several-stations screen reads each bench's events once, however many browsers
// look: a bench sees one client per screen. A browser that comes later gets each
// bench's last state and what came after it, then the events as they come. Runs on the
// server's thread.
class StationFanOut {
 public:
  // `deliver`: one "station" event's data, for every browser.
  StationFanOut(const boost::asio::any_io_executor& executor, std::vector<StationUrl> stations,
                std::function<void(const std::string& data)> deliver);
  ~StationFanOut();
  StationFanOut(const StationFanOut&) = delete;
  StationFanOut& operator=(const StationFanOut&) = delete;

  // A browser starts reading: the first one starts the feeds. Returns what it has to be
  // told first, one "station" event's data each.
  std::vector<std::string> Join();
  // A browser left: with the last one the feeds stop.
  void Leave();

  // What one bench's replay may hold; past it that bench is read again from its state.
  static constexpr std::size_t kMaxReplay = 2 * 1024 * 1024;

 private:
  struct Bench {
    std::shared_ptr<StationFeed> feed;
    int generation = 0;               // events of a stopped feed are dropped
    std::vector<std::string> replay;  // the last state and the events after it
    std::size_t bytes = 0;
    std::string heartbeat;  // the last "bench" event: only the newest counts
    std::string down;       // why it is not answering, until it answers again
  };

  void Start(std::size_t index);
  void OnEvent(std::size_t index, int generation, const SseEvent& event);
  void OnDown(std::size_t index, int generation, const std::string& why);

  boost::asio::any_io_executor executor_;
  std::vector<StationUrl> stations_;
  std::function<void(const std::string&)> deliver_;
  std::vector<Bench> benches_;
  int viewers_ = 0;
};

}  // namespace zelt::dashboard
