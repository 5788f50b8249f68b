#include "cli/dashboard/dashboard_server.h"

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <fstream>
#include <iterator>
#include <list>
#include <stdexcept>
#include <thread>
#include <utility>

#include "cli/dashboard/dashboard_page.h"
#include "util/file_path.h"
#include "util/utf8_text.h"

namespace zelt::cli {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

constexpr auto kReadTimeout = std::chrono::seconds(30);
// A browser that has not taken an event in this long is closed: it holds a client's place.
constexpr auto kWriteTimeout = std::chrono::seconds(20);
constexpr auto kHeartbeat = std::chrono::seconds(2);
// The tail of a log that /logs/LABEL shows.
constexpr std::streamoff kLogTail = 1 << 20;

// The page carries its script and style inline and loads nothing else.
constexpr const char* kPagePolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; connect-src 'self'; "
    "img-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

std::string SseFrame(const std::string& type, const std::string& data) {
  std::string frame;
  if (!type.empty()) frame += "event: " + type + "\n";
  return frame + "data: " + data + "\n\n";
}

std::string ReadLogTail(const std::string& path) {
  std::ifstream file(FilePath(path), std::ios::binary);
  if (!file) return {};
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  file.seekg(size > kLogTail ? size - kLogTail : 0);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

struct DashboardServer::Impl {
  class Session;

  Impl(DashboardSource& model, DashboardServerSetup setup) : model(model), setup(std::move(setup)) {}

  void Accept();
  void Pump();
  void Heartbeat();
  void CloseAll();

  DashboardSource& model;
  DashboardServerSetup setup;
  std::uint16_t port = 0;
  std::atomic<bool> pumpPosted{false};
  // Read and changed on the server's thread only; they outlive the io_context, whose
  // handlers may hold the last reference to a session.
  bool stopping = false;
  int clients = 0;
  int refusing = 0;
  std::list<std::weak_ptr<Session>> sessions;
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  asio::steady_timer heartbeat{io};
  std::thread thread;
};

class DashboardServer::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Impl& server, tcp::socket socket, bool refused)
      : server_(server), stream_(std::move(socket)), refused_(refused) {}

  void Start() { Read(); }
  bool Streaming() const { return streaming_; }

  // Sends what happened since the last event this browser got, or the whole state when
  // it fell too far behind; nothing while a write is still out.
  void SendEvents() {
    if (!streaming_ || writing_) return;
    const DashboardEventsAfter after = server_.model.EventsSince(sequence_);
    std::string frames;
    if (!after.complete) {
      frames = SseFrame("state", server_.model.StateJson(&sequence_));
    } else {
      for (const DashboardEvent& event : after.events) {
        frames += SseFrame(event.type, event.data);
        sequence_ = event.sequence;
      }
    }
    if (!frames.empty()) Write(std::move(frames));
  }

  void SendBench() {
    if (!streaming_ || writing_) return;
    toldEnd_ = server_.stopping;
    Write(SseFrame("bench", server_.model.BenchJson()));
  }

  void Close() {
    const auto keep = std::move(self_);  // a stream lets go of itself: after this call
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

 private:
  void Read() {
    parser_.emplace();
    parser_->header_limit(8 * 1024);
    parser_->body_limit(1024);
    stream_.expires_after(kReadTimeout);
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnRead(error); });
  }

  void OnRead(beast::error_code error) {
    if (error) return Close();
    const Request& request = parser_->get();
    if (refused_) {
      Response response{http::status::service_unavailable, request.version()};
      response.set(http::field::retry_after, "5");
      response.keep_alive(false);
      return Reply(request, std::move(response), "Too many browsers on this dashboard\n");
    }
    Handle(request);
  }

  static void Secure(Response& response) {
    response.set(http::field::cache_control, "no-store");
    response.set("X-Content-Type-Options", "nosniff");
    response.set("Referrer-Policy", "no-referrer");
    response.set("X-Frame-Options", "DENY");
  }

  void Reply(const Request& request, Response response, std::string body,
             const char* type = "text/plain; charset=utf-8") {
    Secure(response);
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
                        if (error || !shared->keep_alive() || self->server_.stopping) return self->Close();
                        self->Read();
                      });
  }

  void Handle(const Request& request) {
    const unsigned version = request.version();
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
      Response response{http::status::method_not_allowed, version};
      response.set(http::field::allow, "GET, HEAD");
      return Reply(request, std::move(response), "The dashboard only shows the run\n");
    }
    const std::optional<RequestTarget> target = ParseRequestTarget(request.target());
    if (!target) return Reply(request, Response{http::status::bad_request, version}, "Bad request target\n");
    const Access access = CheckAccess(server_.setup.token, request[http::field::authorization],
                                      request[http::field::cookie], *target);
    if (access == Access::Denied) {
      Response response{http::status::unauthorized, version};
      response.set(http::field::www_authenticate, "Bearer realm=\"zelt-dl dashboard\"");
      return Reply(request, std::move(response), "This dashboard needs its token\n");
    }
    if (access == Access::GrantedByQuery) {
      cookie_ = TokenCookie(server_.setup.token);
      // The token leaves the address bar: the page is loaded again with the cookie.
      if (target->path == "/") {
        Response response{http::status::see_other, version};
        response.set(http::field::location, "/");
        return Reply(request, std::move(response), {});
      }
    }
    const std::string& path = target->path;
    if (path == "/" || path == "/index.html") {
      Response response{http::status::ok, version};
      response.set("Content-Security-Policy", kPagePolicy);
      return Reply(request, std::move(response), std::string(DashboardPage()), "text/html; charset=utf-8");
    }
    if (path == "/api/state") {
      return Reply(request, Response{http::status::ok, version}, server_.model.StateJson(nullptr),
                   "application/json");
    }
    if (path == "/api/events") return StartEvents(request);
    if (path.rfind("/logs/", 0) == 0) {
      // The source names the file for a label of its bench; the URL never does.
      if (const std::string file = server_.model.LogFile(path.substr(6)); !file.empty()) {
        return Reply(request, Response{http::status::ok, version}, ValidUtf8(ReadLogTail(file)));
      }
    }
    Reply(request, Response{http::status::not_found, version}, "Not found\n");
  }

  void StartEvents(const Request& request) {
    Response response{http::status::ok, request.version()};
    Secure(response);
    response.set(http::field::content_type, "text/event-stream");
    if (!cookie_.empty()) response.set(http::field::set_cookie, cookie_);
    if (request.method() == http::verb::head)
      return Reply(request, std::move(response), {}, "text/event-stream");
    // The header alone, then the stream: no length, the connection carries it to the end.
    std::string head = "HTTP/1.1 200 OK\r\n";
    for (const auto& field : response.base()) {
      head += std::string(field.name_string()) + ": " + std::string(field.value()) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    head += "retry: 2000\n\n";
    head += SseFrame("state", server_.model.StateJson(&sequence_));
    streaming_ = true;
    // Between events no handler holds a stream: it holds itself until it closes.
    self_ = shared_from_this();
    Write(std::move(head));
  }

  void Write(std::string data) {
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
                        if (self->server_.stopping && !self->toldEnd_) self->SendBench();
                      });
    // A stream is never read again; a closed browser shows as a failed write.
  }

  Impl& server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  bool refused_;
  bool streaming_ = false;
  bool writing_ = false;
  std::uint64_t sequence_ = 0;
  std::string cookie_;
  std::shared_ptr<Session> self_;
  bool toldEnd_ = false;
};

void DashboardServer::Impl::Accept() {
  acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
    if (error) {
      if (!acceptor.is_open()) return;
      return Accept();
    }
    // Over the limit: a few more are told why (503), the rest closed at once.
    const bool refused = clients >= kMaxClients;
    if (refused && refusing >= kMaxClients) {
      beast::error_code ignored;
      socket.close(ignored);
      return Accept();
    }
    int& count = refused ? refusing : clients;
    ++count;
    // The count goes down when the session ends, whichever way.
    std::shared_ptr<Session> session(new Session(*this, std::move(socket), refused),
                                     [this, &count](Session* s) {
                                       delete s;
                                       --count;
                                     });
    sessions.remove_if([](const std::weak_ptr<Session>& weak) { return weak.expired(); });
    sessions.push_back(session);
    session->Start();
    Accept();
  });
}

void DashboardServer::Impl::Pump() {
  pumpPosted = false;
  for (const std::weak_ptr<Session>& weak : sessions) {
    if (const auto session = weak.lock()) session->SendEvents();
  }
}

void DashboardServer::Impl::Heartbeat() {
  heartbeat.expires_after(kHeartbeat);
  heartbeat.async_wait([this](beast::error_code error) {
    if (error || stopping) return;
    for (const std::weak_ptr<Session>& weak : sessions) {
      if (const auto session = weak.lock()) session->SendBench();
    }
    Heartbeat();
  });
}

void DashboardServer::Impl::CloseAll() {
  beast::error_code ignored;
  acceptor.close(ignored);
  heartbeat.cancel();
  for (const std::weak_ptr<Session>& weak : sessions) {
    if (const auto session = weak.lock()) session->Close();
  }
}

DashboardServer::DashboardServer(DashboardSource& model, DashboardServerSetup setup)
    : impl_(std::make_unique<Impl>(model, std::move(setup))) {
  Impl& impl = *impl_;
  beast::error_code error;
  const asio::ip::address address = asio::ip::make_address(impl.setup.address.host, error);
  const tcp::endpoint endpoint(address, impl.setup.address.port);
  if (!error) impl.acceptor.open(endpoint.protocol(), error);
  if (!error) impl.acceptor.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) impl.acceptor.bind(endpoint, error);
  if (!error) impl.acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error)
    throw std::runtime_error("Cannot serve the dashboard on " + impl.setup.address.host + ":" +
                             std::to_string(impl.setup.address.port) + ": " + error.message());
  impl.port = impl.acceptor.local_endpoint(error).port();
  impl.Accept();
  impl.Heartbeat();
  model.SetListener([&impl] {
    // One pump in flight is enough: it sends whatever is new when it runs.
    if (!impl.pumpPosted.exchange(true)) asio::post(impl.io, [&impl] { impl.Pump(); });
  });
  impl.thread = std::thread([&impl] { impl.io.run(); });
}

DashboardServer::~DashboardServer() { Stop(); }

std::uint16_t DashboardServer::Port() const { return impl_->port; }

void DashboardServer::Stop() {
  Impl& impl = *impl_;
  if (!impl.thread.joinable()) return;
  impl.model.SetListener({});
  impl.model.EndRun();
  asio::post(impl.io, [&impl] {
    impl.stopping = true;
    for (const std::weak_ptr<Impl::Session>& weak : impl.sessions) {
      if (const auto session = weak.lock()) {
        session->SendEvents();
        session->SendBench();
      }
    }
    // A moment for the last events to go out, then every connection closes.
    auto last = std::make_shared<asio::steady_timer>(impl.io, std::chrono::milliseconds(300));
    last->async_wait([&impl, last](beast::error_code) { impl.CloseAll(); });
  });
  impl.thread.join();
}

}  // namespace zelt::cli
