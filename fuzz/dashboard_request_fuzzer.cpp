// libFuzzer entry for what reaches the dashboard from outside: the --dashboard address,
// a request's target, its Authorization and Cookie headers, a bench's address and its
// event stream on the several-benches screen. An address parses to an address or a
// reason, never both; a decoded path holds no NUL byte; a token is granted only when one
// of the three carries it exactly; a bench's host cannot add a header line; what the
// screen asks a bench for is one of its own paths; a stream reads the same in any pieces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dashboard/dashboard_access.h"
#include "dashboard/sse_reader.h"
#include "dashboard/station_url.h"
#include "dashboard/stations_api.h"

namespace {

void CheckStation(const std::string& text) {
  const zelt::dashboard::StationUrlParse station = zelt::dashboard::ParseStationUrl(text);
  if (station.station.has_value() == !station.problem.empty()) std::abort();
  if (station.station && station.station->Name().find_first_of("\r\n /?#@") != std::string::npos) {
    std::abort();
  }
}

void CheckStationTarget(const std::string& path) {
  const auto target = zelt::dashboard::ParseStationTarget(path, 3);
  if (!target) return;
  const std::string& asked = target->target;
  if (asked != "/api/state" && asked != "/api/events" && asked.rfind("/logs/", 0) != 0) std::abort();
  if (asked.find_first_of("?#\r\n ", 1) != std::string::npos || asked.find('/', 6) != std::string::npos) {
    std::abort();
  }
}

void CheckEventStream(std::string_view text) {
  zelt::dashboard::SseReader whole;
  zelt::dashboard::SseReader pieces;
  const auto all = whole.Add(text);
  const auto head = pieces.Add(text.substr(0, text.size() / 2));
  const auto tail = pieces.Add(text.substr(text.size() / 2));
  if (!all || !head || !tail) return;
  std::size_t events = head->size() + tail->size();
  if (events != all->size()) std::abort();
  for (const zelt::dashboard::SseEvent& event : *all) {
    (void)zelt::dashboard::StationEventData(0, event);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const zelt::dashboard::DashboardAddressParse address = zelt::dashboard::ParseDashboardAddress(text);
  if (address.address.has_value() == !address.problem.empty()) std::abort();
  if (address.address) (void)zelt::dashboard::IsLoopbackHost(address.address->host);

  // The input split in three at its first two line breaks: target, Authorization, Cookie.
  const std::string_view all(text);
  const auto first = all.find('\n');
  const std::string_view target = all.substr(0, first);
  const std::string_view rest = first == std::string_view::npos ? std::string_view() : all.substr(first + 1);
  const auto second = rest.find('\n');
  const std::string_view authorization = rest.substr(0, second);
  const std::string_view cookie =
      second == std::string_view::npos ? std::string_view() : rest.substr(second + 1);

  CheckStation(text);
  CheckEventStream(text);

  const auto parsed = zelt::dashboard::ParseRequestTarget(target);
  if (!parsed) return 0;
  CheckStationTarget(parsed->path);
  if (parsed->path.empty() || parsed->path.front() != '/' || parsed->path.find('\0') != std::string::npos) {
    std::abort();
  }
  const std::string token = "fuzz-token-123";
  const std::string session = "fuzz-session-456";  // the cookie's value a granted browser holds
  const auto check = [&](const std::string& required) {
    return zelt::dashboard::CheckAccess(required, "zelt_dashboard", session, authorization, cookie, *parsed);
  };
  const zelt::dashboard::Access access = check(token);
  const bool carried = authorization.find(token) != std::string_view::npos ||
                       cookie.find(session) != std::string_view::npos || parsed->token == token;
  if (access != zelt::dashboard::Access::Denied && !carried) std::abort();
  if (check("") != zelt::dashboard::Access::Granted) std::abort();
  return 0;
}
