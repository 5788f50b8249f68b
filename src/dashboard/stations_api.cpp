/*
 * Connects the page to the benches by their index in the station list. StationsJson gives out a
 * path holding the index, ParseStationTarget turns a request path back into index and target, and
 * the two event functions put the same index into what the page receives.
 */
#include "dashboard/stations_api.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "util/utf8_text.h"

namespace zelt::dashboard {
namespace {

using Json = nlohmann::ordered_json;

// Bytes that are not UTF-8 become the replacement character, where the default handler would
// throw. The output has no line breaks, so it fits one data line of an event stream.
std::string Dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string PercentEncode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded += c;
    } else {
      // A space, 0x20, becomes %20: the high half gives the 2, the low half the 0.
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 15];
    }
  }
  return encoded;
}

}  // namespace

std::string StationsJson(const std::vector<StationUrl>& stations) {
  Json list = Json::array();
  for (std::size_t i = 0; i < stations.size(); ++i) {
    list.push_back({{"name", stations[i].Name()}, {"path", "stations/" + std::to_string(i) + "/"}});
  }
  return Dump({{"version", 1}, {"stations", list}});
}

std::optional<StationTarget> ParseStationTarget(const std::string& path, std::size_t stations) {
  const std::string prefix = "/stations/";
  if (path.rfind(prefix, 0) != 0) return std::nullopt;
  const auto slash = path.find('/', prefix.size());
  // At most four digits, so index stays at 9999 or below and cannot overflow; an empty number is
  // refused too.
  if (slash == std::string::npos || slash == prefix.size() || slash - prefix.size() > 4) return std::nullopt;
  std::size_t index = 0;
  for (std::size_t i = prefix.size(); i < slash; ++i) {
    if (path[i] < '0' || path[i] > '9') return std::nullopt;
    index = index * 10 + static_cast<std::size_t>(path[i] - '0');
  }
  if (index >= stations) return std::nullopt;
  const std::string rest = path.substr(slash + 1);
  if (rest == "api/state" || rest == "api/events") return StationTarget{index, "/" + rest};
  if (rest.rfind("logs/", 0) == 0 && rest.size() > 5) {
    // With 13 or more stations, "/stations/12/logs/P 1" gives index 12 and "/logs/P%201". A slash
    // or question mark in the label is encoded too, so it cannot change the path asked for.
    return StationTarget{index, "/logs/" + PercentEncode(rest.substr(5))};
  }
  return std::nullopt;
}

std::string StationEventData(std::size_t index, const SseEvent& event) {
  // Read and written again: a bench's text cannot reach the page as anything but data.
  const Json data = Json::parse(event.data, nullptr, false);
  // The parser was told not to throw, so bad JSON shows up here; StationFanOut drops the event on
  // the empty result.
  if (data.is_discarded()) return {};
  return Dump({{"station", index}, {"type", event.type}, {"data", data}});
}

std::string StationDownData(std::size_t index, const std::string& why) {
  return Dump({{"station", index}, {"down", ValidUtf8(why)}});
}

}  // namespace zelt::dashboard
