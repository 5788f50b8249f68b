/*
 * Serves the dashboard over HTTP on a thread of its own. Each accepted socket becomes a Session
 * that reads a request, checks access, and then answers, turns into an event stream or relays a
 * station's answer. With a model, its listener posts Pump, and the streams fetch the events they
 * have not sent; with stations, feeds push into each session's outbox. Once the thread runs,
 * sessions are touched there alone, so Stop and the listener reach them through asio::post.
 */
#include "cli/dashboard/dashboard_server.h"

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <chrono>
#include <fstream>
#include <iterator>
#include <list>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "cli/dashboard/dashboard_page.h"
#include "cli/dashboard/station_feed.h"
#include "cli/dashboard/station_relay.h"
#include "cli/dashboard/stations_api.h"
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

// Also limits how long an idle keep-alive connection stays open, since Read sets it before waiting
// for the next request.
constexpr auto kReadTimeout = std::chrono::seconds(30);
// A browser that has not taken an event in this long is closed: it holds a client's place.
constexpr auto kWriteTimeout = std::chrono::seconds(20);
// On a quiet run these writes also reveal a browser that has gone, because a stream is not read.
constexpr auto kHeartbeat = std::chrono::seconds(2);
// What a browser of the several-stations screen may fall behind by.
constexpr std::size_t kMaxOutbox = 4 * 1024 * 1024;
// The tail of a log that /logs/LABEL shows.
constexpr std::streamoff kLogTail = 1 << 20;

// The page carries its script and style inline and loads nothing else.
constexpr const char* kPagePolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; connect-src 'self'; "
    "img-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// The blank line ends the event. The data gets a single "data: " prefix, so it must not contain a
// line break.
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
  // The last 1,048,576 bytes: a log of 3,000,000 bytes is read from offset 1,951,424. The cut can
  // fall inside a line or a multi-byte character.
  file.seekg(size > kLogTail ? size - kLogTail : 0);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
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
  // Atomic because the model's listener may set it on another thread while Pump clears it on the
  // server's.
  std::atomic<bool> pumpPosted{false};
  // Read and changed on the server's thread only; they outlive the io_context, whose
  // handlers may hold the last reference to a session.
  bool stopping = false;
  int clients = 0;
  int refusing = 0;
  // Weak, so that the list keeps no session alive; an ended one stays as an expired entry until
  // the next accept.
  std::list<std::weak_ptr<Session>> sessions;
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  asio::steady_timer heartbeat{io};
  std::thread thread;
};

// One browser connection. While it reads or replies, the pending handler holds the shared pointer,
// and the session is destroyed once no handler is left. Streams and relays hold themselves through
// self_ until Close.
class DashboardServer::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Impl& server, tcp::socket socket, bool refused)
      : server_(server), stream_(std::move(socket)), refused_(refused) {}

  void Start() { Read(); }
  bool Streaming() const { return streaming_; }

  // Sends what happened since the last event this browser got, or the whole state when
  // it fell too far behind; nothing while a write is still out.
  void SendEvents() {
    // Writes on one socket must not overlap. A skipped call loses nothing: sequence_ or outbox_
    // still tells what is due, and the end of the current write calls SendEvents again.
    if (!streaming_ || writing_) return;
    if (server_.model == nullptr) {
      if (!outbox_.empty()) Write(std::exchange(outbox_, {}));
      return;
    }
    const DashboardEventsAfter after = server_.model->EventsSince(sequence_);
    std::string frames;
    if (!after.complete) {
      // StateJson has to leave sequence_ at the snapshot's number, or the next call would repeat
      // or skip events.
      frames = SseFrame("state", server_.model->StateJson(&sequence_));
    } else {
      for (const DashboardEvent& event : after.events) {
        frames += SseFrame(event.type, event.data);
        // Moves on before the write has finished. A failed write closes the session, so there is
        // nothing to take back.
        sequence_ = event.sequence;
      }
    }
    if (!frames.empty()) Write(std::move(frames));
  }

  void SendBench() {
    if (!streaming_ || writing_ || server_.model == nullptr) return;
    // Remembers that this bench was sent after the run ended. Without it each finished write
    // during the stop would send yet another one.
    toldEnd_ = server_.stopping;
    Write(SseFrame("bench", server_.model->BenchJson()));
  }

  void Close() {
    const auto keep = std::move(self_);  // a stream lets go of itself: after this call
    // Taken out of the members before being called, so a Close that comes in again finds nothing
    // left to stop. That happens: closing the stream ends pending operations with an error, and
    // their handlers call Close.
    if (const auto relay = std::exchange(relay_, {})) relay->Cancel();
    for (const auto& feed : std::exchange(feeds_, {})) feed->Stop();
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

 private:
  void Read() {
    // A parser serves one message, so each request gets a new one. buffer_ stays, as it may
    // already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(8 * 1024);
    parser_->body_limit(1024);
    stream_.expires_after(kReadTimeout);
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnRead(error); });
  }

  void OnRead(beast::error_code error) {
    // Covers a timeout, a closed connection and a request over the limits; none of them gets an
    // answer.
    if (error) return Close();
    const Request& request = parser_->get();
    // A refused browser has its request read first, so that it receives a proper 503. With
    // keep_alive off, Reply closes the connection afterwards.
    if (refused_) {
      Response response{http::status::service_unavailable, request.version()};
      response.set(http::field::retry_after, "5");
      response.keep_alive(false);
      return Reply(request, std::move(response), "Too many browsers on this dashboard\n");
    }
    Handle(request);
  }

  // Shared by normal replies and event streams. no-store keeps answers out of caches, nosniff
  // stops a browser from treating log text as a page, and no-referrer keeps a token in the URL
  // from being passed on.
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
    // Set before the body is left out for HEAD, so a HEAD answer reports the length that GET would
    // have.
    response.content_length(body.size());
    if (request.method() != http::verb::head) response.body() = std::move(body);
    if (!request.keep_alive()) response.keep_alive(false);
    // The response must live until the write completes, so the handler holds it too.
    auto shared = std::make_shared<Response>(std::move(response));
    stream_.expires_after(kWriteTimeout);
    http::async_write(stream_, *shared,
                      [self = shared_from_this(), shared](beast::error_code error, std::size_t) {
                        // The next request is read only after this answer is out, which keeps
                        // answers in order on the connection.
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
    // Decided before the path is looked at, so a request without the token gets 401 whether the
    // path exists or not.
    if (access == Access::Denied) {
      Response response{http::status::unauthorized, version};
      response.set(http::field::www_authenticate, "Bearer realm=\"zelt-dl dashboard\"");
      return Reply(request, std::move(response), "This dashboard needs its token\n");
    }
    if (access == Access::GrantedByQuery) {
      // Reply adds the cookie to the redirect below and to the later answers on this connection.
      // The redirect's target carries no token, so the next request passes by its cookie and is
      // not redirected again.
      cookie_ = TokenCookie(server_.setup.token);
      // The token leaves the address bar: the page is loaded again with the cookie.
      if (target->path == "/") {
        Response response{http::status::see_other, version};
        response.set(http::field::location, "/");
        return Reply(request, std::move(response), {});
      }
    }
    const std::string& path = target->path;
    if (!server_.stations.empty()) return HandleStations(request, path);
    if (path == "/" || path == "/index.html") return SendPage(request);
    if (path == "/api/state") {
      return Reply(request, Response{http::status::ok, version}, server_.model->StateJson(nullptr),
                   "application/json");
    }
    if (path == "/api/events") return StartEvents(request);
    // A prefix test; the prefix is 6 characters long, so the label starts at index 6. A label
    // without a file falls through to the 404.
    if (path.rfind("/logs/", 0) == 0) {
      // The source names the file for a label of its bench; the URL never does.
      if (const std::string file = server_.model->LogFile(path.substr(6)); !file.empty()) {
        return Reply(request, Response{http::status::ok, version}, ValidUtf8(ReadLogTail(file)));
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
    // The index is used on the list unchecked below, so ParseStationTarget has to refuse one that
    // is not below the size passed here.
    const std::optional<StationTarget> station = ParseStationTarget(path, server_.stations.size());
    if (!station || request.method() != http::verb::get) {
      return Reply(request, Response{http::status::not_found, version}, "Not found\n");
    }
    // The bench's answer ends the connection: it carries no length when it is a stream.
    self_ = shared_from_this();
    // The callback holds the session weakly: a strong pointer inside a relay that the session owns
    // would keep both alive.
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
    // Built as text, so that the head and the first event can go out in one write. Without a
    // length, the end of the connection marks the end of the body.
    std::string head = "HTTP/1.1 200 OK\r\n";
    for (const auto& field : response.base()) {
      head += std::string(field.name_string()) + ": " + std::string(field.value()) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    // Tells the browser to wait 2000 ms before it connects again.
    return head + "retry: 2000\n\n";
  }

  void ReplyEventStreamHead(const Request& request) {
    Response response{http::status::ok, request.version()};
    Reply(request, std::move(response), {}, "text/event-stream");
  }

  void StartEvents(const Request& request) {
    // HEAD gets the headers through an ordinary reply and does not become a stream.
    if (request.method() == http::verb::head) return ReplyEventStreamHead(request);
    std::string head = EventStreamHead(request);
    // The snapshot travels with the head and sets sequence_, so the events that follow continue
    // from it.
    head += SseFrame("state", server_.model->StateJson(&sequence_));
    streaming_ = true;
    // Between events no handler holds a stream: it holds itself until it closes.
    self_ = shared_from_this();
    Write(std::move(head));
  }

  // Every bench's events in one stream, as they come: a browser holds one connection
  // however many benches it shows.
  void StartStationEvents(const Request& request) {
    if (request.method() == http::verb::head) return ReplyEventStreamHead(request);
    streaming_ = true;
    self_ = shared_from_this();
    for (std::size_t i = 0; i < server_.stations.size(); ++i) {
      const std::weak_ptr<Session> weak = shared_from_this();
      // The index i marks each event with its station. Weak again, because the session owns the
      // feeds that keep these lambdas.
      StationFeed::Listener listener{[weak, i](const SseEvent& event) {
                                       if (const auto self = weak.lock())
                                         self->Queue(StationEventData(i, event));
                                     },
                                     [weak, i](const std::string& why) {
                                       if (const auto self = weak.lock())
                                         self->Queue(StationDownData(i, why));
                                     }};
      feeds_.push_back(std::make_shared<StationFeed>(stream_.get_executor(), server_.stations[i], listener));
    }
    // Must come before the feeds start: while this write is out, their events wait in the outbox
    // and so cannot overtake the head.
    Write(EventStreamHead(request));
    for (const auto& feed : feeds_) feed->Start();
  }

  // A browser this far behind starts over: it connects again and gets every bench's state.
  void Queue(const std::string& data) {
    if (data.empty() || !streaming_) return;
    outbox_ += SseFrame("station", data);
    // Bytes already handed to Write no longer count, because SendEvents empties the outbox when it
    // takes them.
    if (outbox_.size() > kMaxOutbox) return Close();
    SendEvents();
  }

  // Callers make sure that no other write is out. The shared string keeps the bytes alive until
  // the handler has run.
  void Write(std::string data) {
    writing_ = true;
    auto shared = std::make_shared<std::string>(std::move(data));
    stream_.expires_after(kWriteTimeout);
    asio::async_write(stream_, asio::buffer(*shared),
                      [self = shared_from_this(), shared](beast::error_code error, std::size_t) {
                        self->writing_ = false;
                        if (error) return self->Close();
                        // The deadline covers a write, not the quiet time between events.
                        self->stream_.expires_never();
                        // Sends what gathered during the write. If that starts a new write, the
                        // SendBench below returns at once and the next completion tries again.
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
  // The number of the last event framed for this browser, from which EventsSince continues.
  std::uint64_t sequence_ = 0;
  std::string cookie_;
  std::shared_ptr<Session> self_;
  std::shared_ptr<StationCall> relay_;
  std::vector<std::shared_ptr<StationFeed>> feeds_;
  // Frames waiting for the current write to end; used by the several-stations stream alone.
  std::string outbox_;
  bool toldEnd_ = false;
};

void DashboardServer::Impl::Accept() {
  acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
    if (error) {
      // A closed acceptor ends the loop; after any other error it goes on accepting.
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
    // Refers to a member of Impl, not to a local, so the deleter's capture stays valid after this
    // handler returns.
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
  // Cleared before the events are read: a change during the loop then posts another Pump. Cleared
  // afterwards, such a change could go unsent.
  pumpPosted = false;
  for (const std::weak_ptr<Session>& weak : sessions) {
    if (const auto session = weak.lock()) session->SendEvents();
  }
}

void DashboardServer::Impl::Heartbeat() {
  heartbeat.expires_after(kHeartbeat);
  heartbeat.async_wait([this](beast::error_code error) {
    // A wait that expired just before cancel() completes without an error, so stopping is tested
    // too. Starting the timer again would keep the io_context running.
    if (error || stopping) return;
    for (const std::weak_ptr<Session>& weak : sessions) {
      if (const auto session = weak.lock()) session->SendBench();
    }
    Heartbeat();
  });
}

// With the acceptor, the timer and the connections closed, io.run() runs out of work and returns,
// which is what Stop's join waits for.
void DashboardServer::Impl::CloseAll() {
  beast::error_code ignored;
  acceptor.close(ignored);
  heartbeat.cancel();
  for (const std::weak_ptr<Session>& weak : sessions) {
    if (const auto session = weak.lock()) session->Close();
  }
}

// Each step runs only while there is no error, so the first failure is the one reported. It runs
// before the thread starts, so the exception reaches whoever constructs the server.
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
  // Read back from the socket, because with port 0 the system chooses one.
  port = acceptor.local_endpoint(error).port();
  Accept();
  Heartbeat();
}

DashboardServer::DashboardServer(DashboardSource& model, DashboardServerSetup setup)
    : impl_(std::make_unique<Impl>(&model, std::move(setup), std::vector<StationUrl>{})) {
  Impl& impl = *impl_;
  impl.Listen();
  // Set after Listen, which may throw: the model must not keep a listener that refers to a
  // destroyed Impl.
  model.SetListener([&impl] {
    // One pump in flight is enough: it sends whatever is new when it runs.
    if (!impl.pumpPosted.exchange(true)) asio::post(impl.io, [&impl] { impl.Pump(); });
  });
  impl.thread = std::thread([&impl] { impl.io.run(); });
}

// No listener is needed here, since the feeds of each stream bring the events.
DashboardServer::DashboardServer(StationsSetup stations)
    : impl_(std::make_unique<Impl>(nullptr, std::move(stations.server), std::move(stations.stations))) {
  Impl& impl = *impl_;
  impl.Listen();
  impl.thread = std::thread([&impl] { impl.io.run(); });
}

DashboardServer::~DashboardServer() { Stop(); }

std::uint16_t DashboardServer::Port() const { return impl_->port; }

void DashboardServer::Stop() {
  Impl& impl = *impl_;
  // A second call, such as the destructor's after an explicit Stop, ends here.
  if (!impl.thread.joinable()) return;
  if (impl.model != nullptr) {
    // Removed before EndRun, so the end of the run posts no Pump. The block below sends the last
    // events itself.
    impl.model->SetListener({});
    impl.model->EndRun();
  }
  asio::post(impl.io, [&impl] {
    impl.stopping = true;
    for (const std::weak_ptr<Impl::Session>& weak : impl.sessions) {
      if (const auto session = weak.lock()) {
        // When this starts a write, SendBench does nothing yet, and the write's completion sends
        // the final bench.
        session->SendEvents();
        session->SendBench();
      }
    }
    // A moment for the last events to go out, then every connection closes.
    auto last = std::make_shared<asio::steady_timer>(impl.io, std::chrono::milliseconds(300));
    // The handler holds the timer, because destroying it would cancel the wait and close the
    // connections early.
    last->async_wait([&impl, last](beast::error_code) { impl.CloseAll(); });
  });
  impl.thread.join();
}

}  // namespace zelt::cli
