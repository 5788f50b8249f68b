#pragma once

#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "dashboard/event_feed.h"
#include "dashboard/http_routes.h"

namespace zelt::dashboard {

// One browser's connection to a dashboard's server: reads a request within its limits,
// checks its Host and token, takes a browser's place and hands the request to the
// server's routes; answers, event streams and hand-overs are written from here.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  using Response = boost::beast::http::response<boost::beast::http::string_body>;
  static constexpr const char* kPlainText = "text/plain; charset=utf-8";

  HttpSession(HttpServer& server, boost::asio::ip::tcp::socket socket);
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  void Start() { Read(); }
  bool Waiting() const { return waiting_; }
  // The client it counts against: its address, an IPv6 one cut to its /64.
  boost::asio::ip::address Client() const;

  // For the routes: an answer with its body (none on HEAD).
  void Reply(const HttpRequest& request, Response response, std::string body, const char* type = kPlainText);
  // An event stream: its head, `first`, then whatever `feed` has as it comes.
  void StartEventStream(const HttpRequest& request, std::shared_ptr<EventFeed> feed,
                        const std::string& first);
  // The answer comes from elsewhere: `start` writes it to the connection and calls `done`
  // when there is no more; it returns how to cut that short.
  using HandOverStart =
      std::function<std::function<void()>(boost::beast::tcp_stream& stream, std::function<void()> done)>;
  void HandOver(const HandOverStart& start);

  // For the server: whatever is new on the stream, the heartbeat, the end.
  void SendEvents();
  void SendHeartbeat();
  void Close();

 private:
  void Read();
  void OnRead(boost::beast::error_code error);
  void RefuseRequest(boost::beast::http::status status, const std::string& why);
  void DrainThenClose();
  std::string LocalAddress() const;
  void Handle(const HttpRequest& request);
  void ReplyEventStreamHead(const HttpRequest& request);
  void WatchForClose();
  void Write(std::string data);

  HttpServer& server_;
  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  bool waiting_ = false;     // for a request's head
  bool holdsPlace_ = false;  // one of the browsers' places
  bool writing_ = false;
  std::string cookie_;
  // Between events no handler holds a stream or a hand-over: it holds itself until it closes.
  std::shared_ptr<HttpSession> self_;
  std::shared_ptr<EventFeed> feed_;  // while it streams events
  std::function<void()> cancelHandOver_;
  bool toldEnd_ = false;
  bool drainBeforeClose_ = false;
  std::array<char, 4096> drain_{};
};

}  // namespace zelt::dashboard
