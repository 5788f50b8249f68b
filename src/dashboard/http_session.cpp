#include "dashboard/http_session.h"

#include <algorithm>
#include <boost/asio/write.hpp>
#include <chrono>
#include <sstream>
#include <utility>

#include "dashboard/http_server.h"

namespace zelt::dashboard {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// A request's head comes whole within this, or the connection closes: a client that
// sends nothing, or a byte at a time, holds nothing for long.
constexpr auto kHeadTimeout = std::chrono::seconds(5);
// A browser that has not taken an event in this long is closed: it holds a client's place.
constexpr auto kWriteTimeout = std::chrono::seconds(20);
// How long a refused client's remaining bytes are read before its connection closes.
constexpr auto kDrainTime = std::chrono::seconds(2);

void Secure(http::fields& fields) {
  fields.set(http::field::cache_control, "no-store");
  fields.set("X-Content-Type-Options", "nosniff");
  fields.set("Referrer-Policy", "no-referrer");
  fields.set("X-Frame-Options", "DENY");
}

// What the client sent is not HTTP (rather than a connection that closed or timed out).
bool IsMalformed(const beast::error_code& error) {
  return error && error.category() == beast::error_code(http::error::bad_target).category() &&
         error != http::error::end_of_stream && error != http::error::partial_message;
}

}  // namespace

std::string SseFrame(const std::string& type, const std::string& data) {
  std::string frame;
  if (!type.empty()) frame += "event: " + type + "\n";
  return frame + "data: " + data + "\n\n";
}

HttpSession::HttpSession(HttpServer& server, tcp::socket socket)
    : server_(server), stream_(std::move(socket)) {}

HttpSession::~HttpSession() {
  if (holdsPlace_) server_.ReleasePlace();
}

asio::ip::address HttpSession::Client() const {
  beast::error_code error;
  asio::ip::address address = stream_.socket().remote_endpoint(error).address();
  if (address.is_v6() && !address.to_v6().is_v4_mapped()) {
    asio::ip::address_v6::bytes_type bytes = address.to_v6().to_bytes();
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    address = asio::ip::address_v6(bytes);
  }
  return address;
}

// Sends what happened since the last event this browser got; nothing while a write is
// still out.
void HttpSession::SendEvents() {
  if (!feed_) return;
  if (feed_->Overflowed()) return Close();
  if (writing_) return;
  std::string frames = feed_->Take();
  if (!frames.empty()) Write(std::move(frames));
}

void HttpSession::SendHeartbeat() {
  if (!feed_ || writing_) return;
  toldEnd_ = server_.Stopping();
  std::string frames = feed_->Heartbeat();
  if (!frames.empty()) Write(std::move(frames));
}

void HttpSession::Close() {
  const auto keep = std::move(self_);  // a stream lets go of itself: after this call
  if (const auto cancel = std::exchange(cancelHandOver_, {})) cancel();
  feed_.reset();
  beast::error_code ignored;
  stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
  stream_.close();
}

// A browser's place is held while a request is answered or a stream lasts.
void HttpSession::Read() {
  if (std::exchange(holdsPlace_, false)) server_.ReleasePlace();
  waiting_ = true;
  server_.AddWaiting(shared_from_this());
  parser_.emplace();
  parser_->header_limit(8 * 1024);
  parser_->body_limit(1024);
  stream_.expires_after(kHeadTimeout);
  http::async_read(
      stream_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnRead(error); });
}

void HttpSession::OnRead(beast::error_code error) {
  waiting_ = false;
  if (error == http::error::header_limit) {
    return RefuseRequest(http::status::request_header_fields_too_large, "The request's head is over 8 KiB\n");
  }
  if (error == http::error::body_limit) {
    return RefuseRequest(http::status::payload_too_large, "The dashboard takes no request body\n");
  }
  if (IsMalformed(error))
    return RefuseRequest(http::status::bad_request, "Malformed request: " + error.message() + "\n");
  if (error) return Close();
  Handle(parser_->get());
}

// A request that could not be read whole: its status and a line of why, then the end.
void HttpSession::RefuseRequest(http::status status, const std::string& why) {
  HttpRequest request{http::verb::get, "/", 11};
  request.keep_alive(false);
  Response response{status, 11};
  response.keep_alive(false);
  drainBeforeClose_ = true;
  Reply(request, std::move(response), why);
}

// The rest of what the client sent is read and dropped before the end: a connection
// closed with unread bytes is reset, and the reset can overtake the answer.
void HttpSession::DrainThenClose() {
  beast::error_code ignored;
  stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  stream_.async_read_some(asio::buffer(drain_),
                          [self = shared_from_this()](beast::error_code error, std::size_t) {
                            if (error) return self->Close();
                            self->DrainThenClose();
                          });
}

// The address this connection reached, IPv4 as such when it came over IPv6.
std::string HttpSession::LocalAddress() const {
  beast::error_code error;
  const asio::ip::address address = stream_.socket().local_endpoint(error).address();
  if (error) return {};
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
  }
  return address.to_string();
}

void HttpSession::Reply(const HttpRequest& request, Response response, std::string body, const char* type) {
  Secure(response.base());
  response.set(http::field::server, "zelt-dl");
  response.set(http::field::content_type, type);
  if (!cookie_.empty()) response.set(http::field::set_cookie, cookie_);
  response.content_length(body.size());
  if (request.method() != http::verb::head) response.body() = std::move(body);
  if (!request.keep_alive()) response.keep_alive(false);
  auto shared = std::make_shared<Response>(std::move(response));
  stream_.expires_after(kWriteTimeout);
  http::async_write(stream_, *shared,
                    [self = shared_from_this(), shared](beast::error_code error, std::size_t) {
                      if (!error && self->drainBeforeClose_ && !self->server_.Stopping()) {
                        self->stream_.expires_after(kDrainTime);  // for the whole drain
                        return self->DrainThenClose();
                      }
                      if (error || !shared->keep_alive() || self->server_.Stopping()) return self->Close();
                      self->Read();
                    });
}

void HttpSession::Handle(const HttpRequest& request) {
  const unsigned version = request.version();
  const AccessDecision decision = DecideAccess(
      server_.Rules(), {request[http::field::host], LocalAddress(), request[http::field::authorization],
                        request[http::field::cookie], request.target()});
  switch (decision.outcome) {
    case AccessDecision::Outcome::WrongHost:
      return Reply(request, Response{http::status::misdirected_request, version},
                   "This dashboard does not answer to that host name (see --dashboard-host)\n");
    case AccessDecision::Outcome::BadTarget:
      return Reply(request, Response{http::status::bad_request, version}, "Bad request target\n");
    case AccessDecision::Outcome::NeedsToken: {
      Response response{http::status::unauthorized, version};
      response.set(http::field::www_authenticate, "Bearer realm=\"zelt-dl dashboard\"");
      return Reply(request, std::move(response), "This dashboard needs its token\n");
    }
    case AccessDecision::Outcome::Redirect: {
      cookie_ = decision.setCookie;
      Response response{http::status::see_other, version};
      response.set(http::field::location, decision.location);
      return Reply(request, std::move(response), {});
    }
    case AccessDecision::Outcome::Granted: break;
  }
  if (!holdsPlace_ && !server_.TakePlace()) {
    Response response{http::status::service_unavailable, version};
    response.set(http::field::retry_after, "5");
    response.keep_alive(false);
    return Reply(request, std::move(response), "Too many browsers on this dashboard\n");
  }
  holdsPlace_ = true;
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    Response response{http::status::method_not_allowed, version};
    response.set(http::field::allow, "GET, HEAD");
    return Reply(request, std::move(response), "The dashboard only shows the run\n");
  }
  server_.Routes().Answer(*this, request, decision.target->path);
}

void HttpSession::ReplyEventStreamHead(const HttpRequest& request) {
  Reply(request, Response{http::status::ok, request.version()}, {}, "text/event-stream");
}

void HttpSession::StartEventStream(const HttpRequest& request, std::shared_ptr<EventFeed> feed,
                                   const std::string& first) {
  if (request.method() == http::verb::head) return ReplyEventStreamHead(request);
  // No length: the connection carries the stream to its end.
  http::response<http::empty_body> head{http::status::ok, 11};
  Secure(head.base());
  head.set(http::field::content_type, "text/event-stream");
  if (!cookie_.empty()) head.set(http::field::set_cookie, cookie_);
  head.keep_alive(false);
  std::ostringstream serialized;
  serialized << head;
  feed_ = std::move(feed);
  self_ = shared_from_this();
  Write(serialized.str() + "retry: 2000\n\n" + first);
  WatchForClose();
}

void HttpSession::HandOver(const HandOverStart& start) {
  self_ = shared_from_this();
  cancelHandOver_ = start(stream_, [weak = weak_from_this()] {
    if (const auto self = weak.lock()) self->Close();
  });
}

// A stream is never read; a browser that closes it is seen at once, not at the next
// write, and frees its place.
void HttpSession::WatchForClose() {
  stream_.socket().async_read_some(asio::buffer(drain_),
                                   [self = shared_from_this()](beast::error_code error, std::size_t) {
                                     if (error) return self->Close();
                                     self->WatchForClose();
                                   });
}

void HttpSession::Write(std::string data) {
  writing_ = true;
  auto shared = std::make_shared<std::string>(std::move(data));
  stream_.expires_after(kWriteTimeout);
  asio::async_write(stream_, asio::buffer(*shared),
                    [self = shared_from_this(), shared](beast::error_code error, std::size_t) {
                      self->writing_ = false;
                      if (error) return self->Close();
                      self->stream_.expires_never();
                      self->SendEvents();
                      // The run ended while this write was out: the browser still hears of it.
                      if (self->server_.Stopping() && !self->toldEnd_) self->SendHeartbeat();
                    });
}

}  // namespace zelt::dashboard
