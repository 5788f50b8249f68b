/*
 * Makes one HTTP GET as a chain of asynchronous steps: resolve, connect, send, read the head, then
 * read the body a piece at a time whenever the subclass calls ReadBody. Each handler holds a
 * shared pointer to the call, so it lives while a step is pending and must be owned by a
 * shared_ptr before Start. An error in a step ends the chain in Fail, which tells the subclass
 * why.
 */
#include "dashboard/station_call.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <utility>

namespace zelt::dashboard {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

constexpr auto kConnectTimeout = std::chrono::seconds(5);
// A bench sends a heartbeat every two seconds: this much silence means it stopped answering.
constexpr auto kSilenceTimeout = std::chrono::seconds(8);

}  // namespace

StationCall::StationCall(const boost::asio::any_io_executor& executor, StationUrl station, std::string target)
    : station_(std::move(station)), target_(std::move(target)), resolver_(executor), bench_(executor) {}

void StationCall::Start() {
  resolver_.async_resolve(
      station_.host, std::to_string(station_.port),
      [self = shared_from_this()](beast::error_code error, const tcp::resolver::results_type& found) {
        if (error) return self->Fail("cannot find it", error);
        self->Connect(found);
      });
}

void StationCall::Cancel() {
  // Set before the steps are aborted, so that their handlers reach Fail with the flag up and
  // OnFail gets an empty reason.
  cancelled_ = true;
  resolver_.cancel();
  beast::error_code ignored;
  bench_.socket().shutdown(tcp::socket::shutdown_both, ignored);
  bench_.close();
}

void StationCall::Connect(const tcp::resolver::results_type& found) {
  bench_.expires_after(kConnectTimeout);
  bench_.async_connect(found, [self = shared_from_this()](beast::error_code error, const tcp::endpoint&) {
    if (error) return self->Fail("no connection", error);
    self->Ask();
  });
}

void StationCall::Ask() {
  request_.method(http::verb::get);
  request_.target(target_);
  request_.version(11);
  request_.set(http::field::host, station_.Name());
  request_.set(http::field::user_agent, "zelt-dl dashboard");
  if (!station_.token.empty()) request_.set(http::field::authorization, "Bearer " + station_.token);
  request_.keep_alive(false);
  bench_.expires_after(kSilenceTimeout);
  http::async_write(bench_, request_, [self = shared_from_this()](beast::error_code error, std::size_t) {
    if (error) return self->Fail("the request did not go out", error);
    self->ReadHead();
  });
}

void StationCall::ReadHead() {
  // No limit (an event stream has no end); Boost 1.74 takes none as a limit of nothing.
  parser_.body_limit(std::numeric_limits<std::uint64_t>::max());
  bench_.expires_after(kSilenceTimeout);
  http::async_read_header(bench_, buffer_, parser_,
                          [self = shared_from_this()](beast::error_code error, std::size_t) {
                            if (error) return self->Fail("no answer", error);
                            self->OnHead(self->parser_.get(), self->parser_.is_done());
                          });
}

void StationCall::ReadBody() {
  // The parser moves data and size forward as it fills the buffer, so both are set back before
  // each read.
  parser_.get().body().data = chunk_.data();
  parser_.get().body().size = chunk_.size();
  // The deadline starts again with each piece: it limits silence, not the length of the whole
  // answer.
  bench_.expires_after(kSilenceTimeout);
  // Some bytes at a time: an event must not wait for the buffer to fill.
  http::async_read_some(bench_, buffer_, parser_,
                        [self = shared_from_this()](beast::error_code error, std::size_t) {
                          // need_buffer only says that chunk_ is full; its bytes are good and the
                          // next ReadBody goes on from there.
                          if (error == http::error::need_buffer) error = {};
                          if (error) return self->Fail("the answer broke off", error);
                          // size now holds the room left: of 16384 bytes with 16000 left, 384
                          // arrived. The view passed on points into chunk_, which the next
                          // ReadBody overwrites.
                          const std::size_t got = self->chunk_.size() - self->parser_.get().body().size;
                          self->OnBody(std::string_view(self->chunk_.data(), got), self->parser_.is_done());
                        });
}

void StationCall::Fail(const std::string& what, const beast::error_code& error) {
  beast::error_code ignored;
  bench_.socket().close(ignored);
  if (cancelled_) return OnFail({});
  OnFail(what + " (" + (error == beast::error::timeout ? std::string("timed out") : error.message()) + ")");
}

}  // namespace zelt::dashboard
