#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <string>

namespace zelt::dashboard {

class HttpServer;
class HttpSession;
using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;

// What a dashboard's server answers once a request passed the Host and token checks:
// a bench's own pages, or the several-stations screen's.
class HttpRoutes {
 public:
  virtual ~HttpRoutes() = default;

  // The server listens: the routes may start what feeds their streams.
  virtual void Begin(HttpServer& server) = 0;
  // A GET or HEAD, its path decoded.
  virtual void Answer(HttpSession& session, const HttpRequest& request, const std::string& path) = 0;
  // Before the last events go out (any thread), and after the server's thread ended.
  virtual void Stopping() = 0;
  virtual void Stopped() = 0;
};

}  // namespace zelt::dashboard
