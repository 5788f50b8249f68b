// The several-stations screen: the addresses it is given, what it passes on to a bench,
// and how it reads and forwards a bench's events.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dashboard/sse_reader.h"
#include "dashboard/station_url.h"
#include "dashboard/stations_api.h"

namespace zelt::dashboard {
namespace {

// The scheme may be left out or be in capitals, but https is refused. The port is 80 when none is
// given, and 0 is refused because nothing can be reached there. Only the bench's root may be
// named, so a path such as /api/state is refused, as is a user name. A fragment is dropped, and
// the token is decoded before it is checked: "abc%2Ddef-123" gives "abc-def-123".
TEST(StationsTest, ReadsABenchsAddress) {
  const struct {
    const char* text;
    const char* name;  // nullptr: refused
    const char* token;
  } cases[] = {
      {"http://127.0.0.1:8080/", "127.0.0.1:8080", ""},
      {"HTTP://127.0.0.1:8080", "127.0.0.1:8080", ""},
      {"127.0.0.1:8080", "127.0.0.1:8080", ""},
      {"http://bench-3.plant.example/", "bench-3.plant.example:80", ""},
      {"http://[::1]:9000/", "[::1]:9000", ""},
      // As a bench prints it when it asks for a token.
      {"http://10.0.0.7:8080/?token=0123456789abcdef", "10.0.0.7:8080", "0123456789abcdef"},
      {"http://10.0.0.7:8080?token=abc%2Ddef-123", "10.0.0.7:8080", "abc-def-123"},
      {"http://10.0.0.7:8080/?x=1&token=abcdefgh#top", "10.0.0.7:8080", "abcdefgh"},
      {"https://10.0.0.7:8080/", nullptr, ""},
      {"ftp://10.0.0.7/", nullptr, ""},
      {"http://user:pw@10.0.0.7:8080/", nullptr, ""},
      {"http://10.0.0.7:0/", nullptr, ""},
      {"http://10.0.0.7:65536/", nullptr, ""},
      {"http://10.0.0.7:/", nullptr, ""},
      {"http://10.0.0.7:80/api/state", nullptr, ""},
      {"http:///", nullptr, ""},
      {"http://bad host:80/", nullptr, ""},
      {"http://evil\r\nX: y:80/", nullptr, ""},
      {"http://[::1/", nullptr, ""},
      {"http://[::1]x/", nullptr, ""},
      {"http://10.0.0.7:8080/?token=short", nullptr, ""},
      {"http://10.0.0.7:8080/?token=has%20space", nullptr, ""},
      {"http://10.0.0.7:8080/?token=%zz", nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const StationUrlParse parsed = ParseStationUrl(c.text);
    if (c.name == nullptr) {
      EXPECT_FALSE(parsed.station);
      EXPECT_FALSE(parsed.problem.empty());
      continue;
    }
    ASSERT_TRUE(parsed.station) << parsed.problem;
    // Name() puts host and port together again, with brackets for IPv6 and the port even when the
    // URL left it out.
    EXPECT_EQ(parsed.station->Name(), c.name);
    EXPECT_EQ(parsed.station->token, c.token);
  }
}

// ParseStationTarget lets through a short list: /api/state, /api/events and /logs/ with a label
// that is not empty. Any other rest is refused, even /api/stations, which a bench is not asked
// for. The index must be written plainly, so "00001" is refused although its value would be in
// range.
TEST(StationsTest, PassesOnOnlyWhatThePageAsksABenchFor) {
  const struct {
    const char* path;  // decoded, as the request's target gave it
    int index;         // -1: not passed on
    const char* target;
  } cases[] = {
      {"/stations/0/api/state", 0, "/api/state"},
      {"/stations/1/api/events", 1, "/api/events"},
      {"/stations/1/logs/P-01", 1, "/logs/P-01"},
      // A label goes back encoded: the bench decodes exactly it, nothing of a path.
      {"/stations/0/logs/a b/../x?y", 0, "/logs/a%20b%2F..%2Fx%3Fy"},
      {"/stations/2/api/state", -1, ""},  // two benches only
      {"/stations/00001/api/state", -1, ""},
      {"/stations//api/state", -1, ""},
      {"/stations/x/api/state", -1, ""},
      {"/stations/0/", -1, ""},
      {"/stations/0/logs/", -1, ""},
      {"/stations/0/api/stations", -1, ""},
      {"/stations/0/../api/state", -1, ""},
      {"/stations/0", -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The 2 is the number of benches, so 0 and 1 are good and /stations/2/ is refused.
    const auto target = ParseStationTarget(c.path, 2);
    if (c.index < 0) {
      EXPECT_FALSE(target);
      continue;
    }
    ASSERT_TRUE(target);
    // The refused cases with -1 have left the loop above, so the cast cannot turn a negative index
    // into a huge one.
    EXPECT_EQ(target->index, static_cast<std::size_t>(c.index));
    EXPECT_EQ(target->target, c.target);
  }
}

// The number in each path is the station's place in the list, the same index that
// ParseStationTarget reads. The path has no leading slash, so a page resolves it relative to its
// own address.
TEST(StationsTest, ListsBenchesWithoutTheirTokens) {
  const std::vector<StationUrl> stations = {{"127.0.0.1", 8080, ""}, {"::1", 9000, "secret-token-1"}};
  const std::string json = StationsJson(stations);
  EXPECT_EQ(json, R"({"version":1,"stations":[{"name":"127.0.0.1:8080","path":"stations/0/"},)"
                  R"({"name":"[::1]:9000","path":"stations/1/"}]})");
  EXPECT_EQ(json.find("secret"), std::string::npos);
}

// The reader keeps an unfinished event from one Add to the next and returns those that the new
// piece completes. A block with only a retry or a comment gives no event. Several data lines are
// joined with a newline, the space after the colon is optional, and the type stays empty when the
// block has no event line.
TEST(StationsTest, CutsAnEventStreamInAnyPieces) {
  const std::string stream =
      "retry: 2000\n\nevent: state\ndata: {\"a\":1}\n\n: a comment\n\ndata: {\"sent\":5}\n\n"
      "event: tile\r\ndata:{\"b\":2}\r\n\r\nevent: bench\ndata: one\ndata: two\n\n";
  const std::vector<std::vector<std::string>> expected = {
      {"state", "{\"a\":1}"}, {"", "{\"sent\":5}"}, {"tile", "{\"b\":2}"}, {"bench", "one\ntwo"}};
  // Small pieces cut through field names and line ends; at size 1 even the carriage return and the
  // newline arrive in separate calls.
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, stream.size()}) {
    SCOPED_TRACE(piece);
    SseReader reader;
    std::vector<std::vector<std::string>> got;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      const auto events = reader.Add(std::string_view(stream).substr(at, piece));
      // A piece that completes no event still gives a list, an empty one. Only a refused stream
      // gives no list at all.
      ASSERT_TRUE(events);
      for (const SseEvent& event : *events) got.push_back({event.type, event.data});
    }
    EXPECT_EQ(got, expected);
  }
  // A stream that never ends an event is not a bench's.
  SseReader endless;
  // With "data: " in front, the text is six characters over kMaxEvent and has no blank line to end
  // it.
  EXPECT_FALSE(endless.Add("data: " + std::string(SseReader::kMaxEvent, 'x')));
}

// The bench's data is nested as JSON under the station number that the caller gives. Were it
// pasted in as text, {"x":1},"station":1,"data":{} would close the data early and add a second
// station key, so text that is not one JSON value gives an empty string.
TEST(StationsTest, ForwardsABenchsEventsAsDataOnly) {
  const auto event = nlohmann::json::parse(StationEventData(3, {"tile", R"({"label":"<b>x</b>","sent":7})"}));
  EXPECT_EQ(event["station"], 3);
  EXPECT_EQ(event["type"], "tile");
  EXPECT_EQ(event["data"]["label"], "<b>x</b>");
  EXPECT_EQ(event["data"]["sent"], 7);
  // A bench cannot speak for another: its text is read as JSON and written again.
  EXPECT_EQ(StationEventData(0, {"tile", R"({"x":1},"station":1,"data":{})"}), "");
  EXPECT_EQ(StationEventData(0, {"tile", "not json"}), "");
  // The system's reason may not be UTF-8.
  const auto down = nlohmann::json::parse(StationDownData(1, "no connection (\xE9)"));
  EXPECT_EQ(down["station"], 1);
  // The byte E9 is é in Latin-1 and comes out as C3 A9, its UTF-8 form. JSON text has to be UTF-8,
  // and the library throws when it is asked to write anything else.
  EXPECT_EQ(down["down"], "no connection (\xC3\xA9)");
}

}  // namespace
}  // namespace zelt::dashboard
