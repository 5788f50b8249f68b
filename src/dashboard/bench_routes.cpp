#include "dashboard/bench_routes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "dashboard/http_server.h"
#include "dashboard/http_session.h"
#include "dashboard/page_route.h"
#include "util/file_path.h"
#include "util/private_file.h"
#include "util/utf8_text.h"

namespace zelt::dashboard {
namespace {

namespace http = boost::beast::http;

// The tail of a log that /logs/LABEL shows.
constexpr long kLogTail = 1 << 20;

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

// One browser's stream of the bench: the events after the last one it got, or the whole
// state again when it fell too far behind; the bench's header as the heartbeat.
class BenchFeed : public EventFeed {
 public:
  explicit BenchFeed(const DashboardSource& source) : source_(source) {}

  // The state it starts from.
  std::string First() { return SseFrame("state", source_.StateJson(&sequence_)); }

  std::string Take() override {
    const DashboardEventsAfter after = source_.EventsSince(sequence_);
    if (!after.complete) return First();
    std::string frames;
    for (const DashboardEvent& event : after.events) {
      frames += SseFrame(event.type, event.data);
      sequence_ = event.sequence;
    }
    return frames;
  }
  std::string Heartbeat() override { return SseFrame("bench", source_.BenchJson()); }
  bool Overflowed() const override { return false; }

 private:
  const DashboardSource& source_;
  std::uint64_t sequence_ = 0;
};

}  // namespace

void BenchRoutes::Begin(HttpServer& server) {
  source_.SetListener([&server] { server.PostPump(); });
}

void BenchRoutes::Stopping() {
  source_.SetListener({});
  source_.EndRun();
}

void BenchRoutes::Answer(HttpSession& session, const HttpRequest& request, const std::string& path) {
  const unsigned version = request.version();
  if (path == "/" || path == "/index.html") return ReplyWithPage(session, request);
  if (path == "/api/state") {
    return session.Reply(request, HttpSession::Response{http::status::ok, version},
                         source_.StateJson(nullptr), "application/json");
  }
  if (path == "/api/events") {
    auto feed = std::make_shared<BenchFeed>(source_);
    std::string first = feed->First();
    return session.StartEventStream(request, std::move(feed), first);
  }
  if (path.rfind("/logs/", 0) == 0) {
    // The source names the file for a label of its bench; the URL never does.
    if (const std::string file = source_.LogFile(path.substr(6)); !file.empty()) {
      if (const std::optional<std::string> tail = ReadLogTail(file)) {
        return session.Reply(request, HttpSession::Response{http::status::ok, version}, ValidUtf8(*tail));
      }
    }
  }
  session.Reply(request, HttpSession::Response{http::status::not_found, version}, "Not found\n");
}

}  // namespace zelt::dashboard
