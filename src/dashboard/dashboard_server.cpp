#include "dashboard/dashboard_server.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/ip/host_name.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <list>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "dashboard/dashboard_page.h"
#include "dashboard/station_fan_out.h"
#include "dashboard/station_relay.h"
#include "dashboard/stations_api.h"
#include "util/file_path.h"
#include "util/private_file.h"
#include "util/utf8_text.h"

namespace zelt::cli {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

// A request's head comes whole within this, or the connection closes: a client that
// sends nothing, or a byte at a time, holds nothing for long.
constexpr auto kHeadTimeout = std::chrono::seconds(5);
// Connections from one client that have not sent a whole head yet; the oldest goes when
// another comes. IPv6 clients count by their /64, which one machine can fill.
constexpr std::size_t kMaxWaitingPerClient = 64;
// A browser that has not taken an event in this long is closed: it holds a client's place.
constexpr auto kWriteTimeout = std::chrono::seconds(20);
// How long a refused client's remaining bytes are read before its connection closes.
constexpr auto kDrainTime = std::chrono::seconds(2);
constexpr auto kHeartbeat = std::chrono::seconds(2);
// What a browser of the several-stations screen may fall behind by.
constexpr std::size_t kMaxOutbox = 4 * 1024 * 1024;
// The tail of a log that /logs/LABEL shows.
constexpr long kLogTail = 1 << 20;

// The page carries its script and style inline and loads nothing else.
constexpr const char* kPagePolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; connect-src 'self'; "
    "img-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

std::string SseFrame(const std::string& type, const std::string& data) {
  std::string frame;
  if (!type.empty()) frame += "event: " + type + "\n";
  return frame + "data: " + data + "\n\n";
}

// A log is read only when it is a regular file: a symbolic link put in the log folder
// would show any file the program can read. Nothing when it is something else; empty when
// it is not there yet.
std::optional<std::string> ReadLogTail(const std::string& path) {
  std::string why;
  std::FILE* file = OpenRegularFile(path, why);
  if (file == nullptr) {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(FilePath(path), error)))
      return std::string();
    return std::nullopt;
  }
  std::string tail;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    if (size > 0 && std::fseek(file, size > kLogTail ? size - kLogTail : 0, SEEK_SET) == 0) {
      tail.resize(static_cast<std::size_t>(std::min<long>(size, kLogTail)));
      tail.resize(std::fread(tail.data(), 1, tail.size(), file));
    }
  }
  std::fclose(file);
  return tail;
}

}  // namespace

struct DashboardServer::Impl {
  class Session;

  Impl(DashboardSource* model, DashboardServerSetup setup, std::vector<StationUrl> stations)
      : model(model), setup(std::move(setup)), stations(std::move(stations)) {}

  void Listen();

  void Accept();
  void Pump();
  void Heartbeat();
  void CloseAll();

  DashboardSource* model;  // null on the several-stations screen
  DashboardServerSetup setup;
  std::vector<StationUrl> stations;
  std::uint16_t port = 0;
  std::optional<AccessRules> rules;  // once the port is known
  std::atomic<bool> pumpPosted{false};
  // Read and changed on the server's thread only; they outlive the io_context, whose
  // handlers may hold the last reference to a session.
  bool stopping = false;
  void AddWaiting(const std::shared_ptr<Session>& session);

  int clients = 0;  // sessions holding a browser's place: past the Host and token checks
  std::list<std::weak_ptr<Session>> sessions;
  // By client: the connections still sending their request's head, oldest first.
  std::map<asio::ip::address, std::list<std::weak_ptr<Session>>> waiting;
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  asio::steady_timer heartbeat{io};
  // The several-stations screen's one reader of each bench; gone before the io_context.
  std::unique_ptr<StationFanOut> fanOut;
  std::thread thread;
};

class DashboardServer::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Impl& server, tcp::socket socket) : server_(server), stream_(std::move(socket)) {}
  ~Session() { ReleasePlace(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Start() { Read(); }
  bool Waiting() const { return waiting_; }
  // The client it counts against: its address, an IPv6 one cut to its /64.
  asio::ip::address Client() const {
    beast::error_code error;
    asio::ip::address address = stream_.socket().remote_endpoint(error).address();
    if (address.is_v6() && !address.to_v6().is_v4_mapped()) {
      asio::ip::address_v6::bytes_type bytes = address.to_v6().to_bytes();
      std::fill(bytes.begin() + 8, bytes.end(), 0);
      address = asio::ip::address_v6(bytes);
    }
    return address;
  }
  bool Streaming() const { return streaming_; }

  // Sends what happened since the last event this browser got, or the whole state when
  // it fell too far behind; nothing while a write is still out.
  void SendEvents() {
    if (!streaming_ || writing_) return;
    if (server_.model == nullptr) {
      if (!outbox_.empty()) Write(std::exchange(outbox_, {}));
      return;
    }
    const DashboardEventsAfter after = server_.model->EventsSince(sequence_);
    std::string frames;
    if (!after.complete) {
      frames = SseFrame("state", server_.model->StateJson(&sequence_));
    } else {
      for (const DashboardEvent& event : after.events) {
        frames += SseFrame(event.type, event.data);
        sequence_ = event.sequence;
      }
    }
    if (!frames.empty()) Write(std::move(frames));
  }

  void SendBench() {
    if (!streaming_ || writing_ || server_.model == nullptr) return;
    toldEnd_ = server_.stopping;
    Write(SseFrame("bench", server_.model->BenchJson()));
  }

  bool StationViewer() const { return stationViewer_; }
  // One of the screen's "station" events.
  void Deliver(const std::string& data) { Queue(data); }

  void Close() {
    const auto keep = std::move(self_);  // a stream lets go of itself: after this call
    if (const auto relay = std::exchange(relay_, {})) relay->Cancel();
    if (std::exchange(stationViewer_, false) && server_.fanOut) server_.fanOut->Leave();
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

 private:
  // A browser's place is held while a request is answered or a stream lasts.
  bool TakePlace() {
    if (holdsPlace_) return true;
    if (server_.clients >= kMaxClients) return false;
    ++server_.clients;
    holdsPlace_ = true;
    return true;
  }
  void ReleasePlace() {
    if (holdsPlace_) --server_.clients;
    holdsPlace_ = false;
  }

  void Read() {
    ReleasePlace();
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

  void OnRead(beast::error_code error) {
    waiting_ = false;
    if (error == http::error::header_limit) {
      return RefuseRequest(http::status::request_header_fields_too_large,
                           "The request's head is over 8 KiB\n");
    }
    if (error == http::error::body_limit) {
      return RefuseRequest(http::status::payload_too_large, "The dashboard takes no request body\n");
    }
    if (IsMalformed(error))
      return RefuseRequest(http::status::bad_request, "Malformed request: " + error.message() + "\n");
    if (error) return Close();
    Handle(parser_->get());
  }

  // What the client sent is not HTTP (rather than a connection that closed or timed out).
  static bool IsMalformed(const beast::error_code& error) {
    return error && error.category() == beast::error_code(http::error::bad_target).category() &&
           error != http::error::end_of_stream && error != http::error::partial_message;
  }

  // A request that could not be read whole: its status and a line of why, then the end.
  void RefuseRequest(http::status status, const std::string& why) {
    Request request{http::verb::get, "/", 11};
    request.keep_alive(false);
    Response response{status, 11};
    response.keep_alive(false);
    drainBeforeClose_ = true;
    Reply(request, std::move(response), why);
  }

  // The rest of what the client sent is read and dropped before the end: a connection
  // closed with unread bytes is reset, and the reset can overtake the answer.
  void DrainThenClose() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.async_read_some(asio::buffer(drain_),
                            [self = shared_from_this()](beast::error_code error, std::size_t) {
                              if (error) return self->Close();
                              self->DrainThenClose();
                            });
  }

  // The address this connection reached, IPv4 as such when it came over IPv6.
  std::string LocalAddress() const {
    beast::error_code error;
    const asio::ip::address address = stream_.socket().local_endpoint(error).address();
    if (error) return {};
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
      return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    }
    return address.to_string();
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
                        if (!error && self->drainBeforeClose_ && !self->server_.stopping) {
                          self->stream_.expires_after(kDrainTime);  // for the whole drain
                          return self->DrainThenClose();
                        }
                        if (error || !shared->keep_alive() || self->server_.stopping) return self->Close();
                        self->Read();
                      });
  }

  void Handle(const Request& request) {
    const unsigned version = request.version();
    const AccessDecision decision = DecideAccess(
        *server_.rules, {request[http::field::host], LocalAddress(), request[http::field::authorization],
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
    if (!TakePlace()) {
      Response response{http::status::service_unavailable, version};
      response.set(http::field::retry_after, "5");
      response.keep_alive(false);
      return Reply(request, std::move(response), "Too many browsers on this dashboard\n");
    }
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
      Response response{http::status::method_not_allowed, version};
      response.set(http::field::allow, "GET, HEAD");
      return Reply(request, std::move(response), "The dashboard only shows the run\n");
    }
    const std::optional<RequestTarget>& target = decision.target;
    const std::string& path = target->path;
    if (!server_.stations.empty()) return HandleStations(request, path);
    if (path == "/" || path == "/index.html") return SendPage(request);
    if (path == "/api/state") {
      return Reply(request, Response{http::status::ok, version}, server_.model->StateJson(nullptr),
                   "application/json");
    }
    if (path == "/api/events") return StartEvents(request);
    if (path.rfind("/logs/", 0) == 0) {
      // The source names the file for a label of its bench; the URL never does.
      if (const std::string file = server_.model->LogFile(path.substr(6)); !file.empty()) {
        if (const std::optional<std::string> tail = ReadLogTail(file)) {
          return Reply(request, Response{http::status::ok, version}, ValidUtf8(*tail));
        }
      }
    }
    Reply(request, Response{http::status::not_found, version}, "Not found\n");
  }

  void SendPage(const Request& request) {
    Response response{http::status::ok, request.version()};
    response.set("Content-Security-Policy", kPagePolicy);
    Reply(request, std::move(response), std::string(DashboardPage()), "text/html; charset=utf-8");
  }

  // The several-stations screen: the page, the list of benches, and each bench's answers.
  void HandleStations(const Request& request, const std::string& path) {
    const unsigned version = request.version();
    if (path == "/" || path == "/index.html") return SendPage(request);
    if (path == "/api/stations") {
      return Reply(request, Response{http::status::ok, version}, StationsJson(server_.stations),
                   "application/json");
    }
    if (path == "/api/events") return StartStationEvents(request);
    const std::optional<StationTarget> station = ParseStationTarget(path, server_.stations.size());
    if (!station || request.method() != http::verb::get) {
      return Reply(request, Response{http::status::not_found, version}, "Not found\n");
    }
    // The bench's answer ends the connection: it carries no length when it is a stream.
    self_ = shared_from_this();
    relay_ =
        RelayToStation(stream_, server_.stations[station->index], station->target, [weak = weak_from_this()] {
          if (const auto self = weak.lock()) self->Close();
        });
  }

  // The head of an event stream: no length, the connection carries it to the end.
  std::string EventStreamHead(const Request& request) {
    Response response{http::status::ok, request.version()};
    Secure(response);
    response.set(http::field::content_type, "text/event-stream");
    if (!cookie_.empty()) response.set(http::field::set_cookie, cookie_);
    std::string head = "HTTP/1.1 200 OK\r\n";
    for (const auto& field : response.base()) {
      head += std::string(field.name_string()) + ": " + std::string(field.value()) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    return head + "retry: 2000\n\n";
  }

  void ReplyEventStreamHead(const Request& request) {
    Response response{http::status::ok, request.version()};
    Reply(request, std::move(response), {}, "text/event-stream");
  }

  void StartEvents(const Request& request) {
    if (request.method() == http::verb::head) return ReplyEventStreamHead(request);
    std::string head = EventStreamHead(request);
    head += SseFrame("state", server_.model->StateJson(&sequence_));
    streaming_ = true;
    // Between events no handler holds a stream: it holds itself until it closes.
    self_ = shared_from_this();
    Write(std::move(head));
    WatchForClose();
  }

  // Every bench's events in one stream, as they come: a browser holds one connection
  // however many benches it shows.
  void StartStationEvents(const Request& request) {
    if (request.method() == http::verb::head) return ReplyEventStreamHead(request);
    streaming_ = true;
    self_ = shared_from_this();
    stationViewer_ = true;
    std::string first = EventStreamHead(request);
    for (const std::string& data : server_.fanOut->Join()) first += SseFrame("station", data);
    Write(std::move(first));
    WatchForClose();
  }

  // A stream is never read; a browser that closes it is seen at once, not at the next
  // write, and frees its place.
  void WatchForClose() {
    stream_.socket().async_read_some(asio::buffer(drain_),
                                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                                       if (error) return self->Close();
                                       self->WatchForClose();
                                     });
  }

  // A browser this far behind starts over: it connects again and gets every bench's state.
  void Queue(const std::string& data) {
    if (data.empty() || !streaming_) return;
    outbox_ += SseFrame("station", data);
    if (outbox_.size() > kMaxOutbox) return Close();
    SendEvents();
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
  bool waiting_ = false;     // for a request's head
  bool holdsPlace_ = false;  // one of the kMaxClients
  bool streaming_ = false;
  bool writing_ = false;
  std::uint64_t sequence_ = 0;
  std::string cookie_;
  std::shared_ptr<Session> self_;
  std::shared_ptr<StationCall> relay_;
  bool stationViewer_ = false;  // counted by the screen's fan-out
  std::string outbox_;
  bool toldEnd_ = false;
  bool drainBeforeClose_ = false;
  std::array<char, 4096> drain_{};
};

void DashboardServer::Impl::Accept() {
  acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
    if (error) {
      if (!acceptor.is_open()) return;
      return Accept();
    }
    const auto session = std::make_shared<Session>(*this, std::move(socket));
    sessions.remove_if([](const std::weak_ptr<Session>& weak) { return weak.expired(); });
    sessions.push_back(session);
    session->Start();
    Accept();
  });
}

void DashboardServer::Impl::AddWaiting(const std::shared_ptr<Session>& session) {
  const auto prune = [](std::list<std::weak_ptr<Session>>& list) {
    list.remove_if([](const std::weak_ptr<Session>& weak) {
      const auto held = weak.lock();
      return !held || !held->Waiting();
    });
  };
  // Clients that went away leave nothing behind.
  if (waiting.size() > 64) {
    for (auto it = waiting.begin(); it != waiting.end();) {
      prune(it->second);
      it = it->second.empty() ? waiting.erase(it) : std::next(it);
    }
  }
  std::list<std::weak_ptr<Session>>& mine = waiting[session->Client()];
  prune(mine);
  mine.remove_if([&session](const std::weak_ptr<Session>& weak) { return weak.lock() == session; });
  while (mine.size() >= kMaxWaitingPerClient) {
    if (const auto oldest = mine.front().lock()) oldest->Close();
    mine.pop_front();
  }
  mine.push_back(session);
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

void DashboardServer::Impl::Listen() {
  beast::error_code error;
  const asio::ip::address address = asio::ip::make_address(setup.address.host, error);
  const tcp::endpoint endpoint(address, setup.address.port);
  if (!error) acceptor.open(endpoint.protocol(), error);
  if (!error) acceptor.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error)
    throw std::runtime_error("Cannot serve the dashboard on " + setup.address.host + ":" +
                             std::to_string(setup.address.port) + ": " + error.message());
  port = acceptor.local_endpoint(error).port();
  rules.emplace(setup.address, port, setup.token, setup.hosts, asio::ip::host_name(error));
  Accept();
  Heartbeat();
}

DashboardServer::DashboardServer(DashboardSource& model, DashboardServerSetup setup)
    : impl_(std::make_unique<Impl>(&model, std::move(setup), std::vector<StationUrl>{})) {
  Impl& impl = *impl_;
  impl.Listen();
  model.SetListener([&impl] {
    // One pump in flight is enough: it sends whatever is new when it runs.
    if (!impl.pumpPosted.exchange(true)) asio::post(impl.io, [&impl] { impl.Pump(); });
  });
  impl.thread = std::thread([&impl] { impl.io.run(); });
}

DashboardServer::DashboardServer(StationsSetup stations)
    : impl_(std::make_unique<Impl>(nullptr, std::move(stations.server), std::move(stations.stations))) {
  Impl& impl = *impl_;
  impl.fanOut = std::make_unique<StationFanOut>(
      impl.io.get_executor(), impl.stations, [&impl](const std::string& data) {
        for (const std::weak_ptr<Impl::Session>& weak : impl.sessions) {
          if (const auto session = weak.lock(); session && session->StationViewer()) session->Deliver(data);
        }
      });
  impl.Listen();
  impl.thread = std::thread([&impl] { impl.io.run(); });
}

DashboardServer::~DashboardServer() { Stop(); }

std::uint16_t DashboardServer::Port() const { return impl_->port; }

void DashboardServer::Stop() {
  Impl& impl = *impl_;
  if (!impl.thread.joinable()) return;
  if (impl.model != nullptr) {
    impl.model->SetListener({});
    impl.model->EndRun();
  }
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
  impl.fanOut.reset();
}

}  // namespace zelt::cli
