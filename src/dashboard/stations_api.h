#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "dashboard/sse_reader.h"
#include "dashboard/station_url.h"

namespace zelt::dashboard {

// What the several-stations screen serves besides the page.

// /api/stations: the benches in the order given, each by name and the path its answers
// are passed on under; never a token.
std::string StationsJson(const std::vector<StationUrl>& stations);

// "/stations/N/REST": the bench and what to ask it for. Only what the page asks a bench
// for is passed on: api/state, api/events and logs/LABEL (the label sent %XX-encoded).
struct StationTarget {
  std::size_t index = 0;
  std::string target;
};
std::optional<StationTarget> ParseStationTarget(const std::string& path, std::size_t stations);

// The screen's own /api/events carries every bench's events, one "station" event each:
// {"station":N,"type":T,"data":{...}} for a bench's event (empty when its data is not
// JSON: a bench sends nothing else), {"station":N,"down":"why"} when it stops answering.
std::string StationEventData(std::size_t index, const SseEvent& event);
std::string StationDownData(std::size_t index, const std::string& why);

}  // namespace zelt::dashboard
