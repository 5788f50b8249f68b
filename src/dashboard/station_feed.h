#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <functional>
#include <memory>
#include <string>

#include "dashboard/sse_reader.h"
#include "dashboard/station_call.h"
#include "dashboard/station_url.h"

namespace zelt::dashboard {

// A bench's /api/events, followed for one browser of the several-stations screen: each
// event as it comes, and when the bench stops answering, why; then it tries again every
// few seconds until stopped.
class StationFeed : public std::enable_shared_from_this<StationFeed> {
 public:
  struct Listener {
    std::function<void(const SseEvent& event)> event;
    std::function<void(const std::string& why)> down;
  };

  StationFeed(const boost::asio::any_io_executor& executor, StationUrl station, Listener listener);

  void Start();
  void Stop();

  static constexpr auto kRetry = std::chrono::seconds(3);

 private:
  class Call;
  void Down(const std::string& why);

  boost::asio::any_io_executor executor_;
  StationUrl station_;
  Listener listener_;
  boost::asio::steady_timer retry_;
  std::shared_ptr<StationCall> call_;
  bool stopped_ = false;
};

}  // namespace zelt::dashboard
