#pragma once

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "dashboard/dashboard_access.h"
#include "dashboard/dashboard_server.h"
#include "dashboard/http_routes.h"

namespace zelt::dashboard {

// The listener and what its sessions share, on a thread of its own: the access rules,
// the browsers' places, the connections still sending their head, the heartbeat.
// What is answered is the routes'.
class HttpServer {
 public:
  // Binds at once: throws std::runtime_error saying why when the address cannot serve.
  HttpServer(const DashboardServerSetup& setup, HttpRoutes& routes);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  void Run();
  std::uint16_t Port() const { return port_; }
  // Tells the browsers the run is over and closes every connection; waits for the thread.
  void Stop();

  // From any thread: every stream sends what is new (one pump in flight is enough).
  void PostPump();

  // On the server's thread only.
  void Pump();
  boost::asio::any_io_executor Executor() { return io_.get_executor(); }
  HttpRoutes& Routes() { return routes_; }
  const AccessRules& Rules() const { return *rules_; }
  bool Stopping() const { return stopping_; }
  bool TakePlace();
  void ReleasePlace() { --clients_; }
  void AddWaiting(const std::shared_ptr<HttpSession>& session);

 private:
  void Listen(const DashboardServerSetup& setup);
  void Accept();
  void Heartbeat();
  void CloseAll();

  HttpRoutes& routes_;
  std::uint16_t port_ = 0;
  std::optional<AccessRules> rules_;  // once the port is known
  std::atomic<bool> pumpPosted_{false};
  // Read and changed on the server's thread only; they outlive the io_context, whose
  // handlers may hold the last reference to a session.
  bool stopping_ = false;
  int clients_ = 0;  // sessions holding a browser's place: past the Host and token checks
  std::list<std::weak_ptr<HttpSession>> sessions_;
  // By client: the connections still sending their request's head, oldest first.
  std::map<boost::asio::ip::address, std::list<std::weak_ptr<HttpSession>>> waiting_;
  boost::asio::io_context io_{1};
  boost::asio::ip::tcp::acceptor acceptor_{io_};
  boost::asio::steady_timer heartbeat_{io_};
  std::thread thread_;
};

}  // namespace zelt::dashboard
