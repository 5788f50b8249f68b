/*
 * Accepts connections and drives their event streams on one io_context, run by a single thread.
 * The constructor binds and queues the first accept and heartbeat, but their handlers wait until
 * Run() starts that thread. Sessions are kept alive by their own pending handlers, so the lists
 * here hold weak pointers. PostPump() and Stop() may come from another thread, so they post their
 * work instead of touching those lists.
 */
#include "dashboard/http_server.h"

#include <boost/asio/ip/host_name.hpp>
#include <boost/asio/post.hpp>
#include <chrono>
#include <stdexcept>
#include <string>

#include "dashboard/http_session.h"

namespace zelt::dashboard {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Connections from one client that have not sent a whole head yet; the oldest goes when
// another comes. IPv6 clients count by their /64, which one machine can fill.
constexpr std::size_t kMaxWaitingPerClient = 64;
constexpr auto kHeartbeat = std::chrono::seconds(2);

}  // namespace

// Listens first, so the routes begin with the port and access rules already set; a failed bind
// throws before Begin() is called.
HttpServer::HttpServer(const DashboardServerSetup& setup, HttpRoutes& routes) : routes_(routes) {
  Listen(setup);
  routes_.Begin(*this);
}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Run() {
  thread_ = std::thread([this] { io_.run(); });
}

void HttpServer::Listen(const DashboardServerSetup& setup) {
  boost::system::error_code error;
  const asio::ip::address address = asio::ip::make_address(setup.address.host, error);
  const tcp::endpoint endpoint(address, setup.address.port);
  if (!error) acceptor_.open(endpoint.protocol(), error);
  if (!error) acceptor_.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) acceptor_.bind(endpoint, error);
  if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
  if (error)
    throw std::runtime_error("Cannot serve the dashboard on " + setup.address.host + ":" +
                             std::to_string(setup.address.port) + ": " + error.message());
  // For port 0 the system picks a free one, so the real number is read back before the rules are
  // built on it.
  port_ = acceptor_.local_endpoint(error).port();
  rules_.emplace(setup.address, port_, setup.token, setup.hosts, asio::ip::host_name(error));
  Accept();
  Heartbeat();
}

void HttpServer::Accept() {
  acceptor_.async_accept([this](boost::system::error_code error, tcp::socket socket) {
    if (error) {
      if (!acceptor_.is_open()) return;
      return Accept();
    }
    const auto session = std::make_shared<HttpSession>(*this, std::move(socket));
    sessions_.remove_if([](const std::weak_ptr<HttpSession>& weak) { return weak.expired(); });
    sessions_.push_back(session);
    session->Start();
    Accept();
  });
}

// Each true must be matched by one ReleasePlace(); the session remembers that in holdsPlace_.
bool HttpServer::TakePlace() {
  if (clients_ >= DashboardServer::kMaxClients) return false;
  ++clients_;
  return true;
}

void HttpServer::AddWaiting(const std::shared_ptr<HttpSession>& session) {
  const auto prune = [](std::list<std::weak_ptr<HttpSession>>& list) {
    list.remove_if([](const std::weak_ptr<HttpSession>& weak) {
      const auto held = weak.lock();
      return !held || !held->Waiting();
    });
  };
  // Clients that went away leave nothing behind.
  if (waiting_.size() > 64) {
    for (auto it = waiting_.begin(); it != waiting_.end();) {
      prune(it->second);
      it = it->second.empty() ? waiting_.erase(it) : std::next(it);
    }
  }
  std::list<std::weak_ptr<HttpSession>>& mine = waiting_[session->Client()];
  prune(mine);
  // A kept-alive connection reading its next request may still be listed: taking it out first
  // counts it once, as the newest.
  mine.remove_if([&session](const std::weak_ptr<HttpSession>& weak) { return weak.lock() == session; });
  // With 64 already waiting, the oldest closes and 63 remain, so the new one makes 64 again.
  while (mine.size() >= kMaxWaitingPerClient) {
    if (const auto oldest = mine.front().lock()) oldest->Close();
    mine.pop_front();
  }
  mine.push_back(session);
}

void HttpServer::PostPump() {
  if (!pumpPosted_.exchange(true)) asio::post(io_, [this] { Pump(); });
}

void HttpServer::Pump() {
  // Cleared before the streams are read: news arriving during the loop posts another pump instead
  // of being missed.
  pumpPosted_ = false;
  for (const std::weak_ptr<HttpSession>& weak : sessions_) {
    if (const auto session = weak.lock()) session->SendEvents();
  }
}

void HttpServer::Heartbeat() {
  heartbeat_.expires_after(kHeartbeat);
  heartbeat_.async_wait([this](boost::system::error_code error) {
    if (error || stopping_) return;
    for (const std::weak_ptr<HttpSession>& weak : sessions_) {
      if (const auto session = weak.lock()) session->SendHeartbeat();
    }
    Heartbeat();
  });
}

// Ends the accept, heartbeat and session work that keeps io_.run() going, so that Stop() can join
// the thread.
void HttpServer::CloseAll() {
  boost::system::error_code ignored;
  acceptor_.close(ignored);
  heartbeat_.cancel();
  for (const std::weak_ptr<HttpSession>& weak : sessions_) {
    if (const auto session = weak.lock()) session->Close();
  }
}

void HttpServer::Stop() {
  // A second call, such as the destructor's after an explicit Stop(), finds no thread and does
  // nothing.
  if (!thread_.joinable()) return;
  routes_.Stopping();
  asio::post(io_, [this] {
    stopping_ = true;
    for (const std::weak_ptr<HttpSession>& weak : sessions_) {
      if (const auto session = weak.lock()) {
        // If this starts a write, the heartbeat below is skipped; the write's completion sees
        // stopping_ and sends it then.
        session->SendEvents();
        session->SendHeartbeat();
      }
    }
    // A moment for the last events to go out, then every connection closes.
    auto last = std::make_shared<asio::steady_timer>(io_, std::chrono::milliseconds(300));
    last->async_wait([this, last](boost::system::error_code) { CloseAll(); });
  });
  thread_.join();
  routes_.Stopped();
}

}  // namespace zelt::dashboard
