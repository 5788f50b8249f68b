/*
 * Checks how download progress is turned into text and how often it is written. Two table-driven
 * tests call the bar and JSON formatters directly, with the figures given by hand. The other three
 * take a ProgressDisplay through Begin and Update, some also through End, and compare what reached
 * a string stream. Time moves only when a test advances the ScriptedClock, so the throttling and
 * rates come out the same on every run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "cli/progress_display.h"
#include "cli/progress_format.h"
#include "support/fake_os_port.h"

namespace zelt::cli {
namespace {

using namespace std::chrono_literals;
using test::ScriptedClock;

// The bar has 20 cells, and cells and percent both round down: 1299 of 1300 gives 19 cells and
// 99%, so a full bar means every byte is sent. An empty job counts as complete. Hours appear only
// when needed: 3072 s is 51:12, 8388608 s is 2330:10:08.
TEST(CliProgressFormatTest, BarShowsBytesPercentRateAndTimeLeft) {
  const struct {
    // Bytes sent, total bytes, then bytes a second; without a rate the time left is unknown too,
    // unless nothing is left to send.
    ProgressFigures figures;
    std::string bar;
  } cases[] = {
      {{0, 1300, std::nullopt}, "[--------------------]    0%  0 B / 1.3 KiB  -- B/s  -:-- left"},
      {{650, 1300, 325.0}, "[##########----------]   50%  650 B / 1.3 KiB  325 B/s  0:02 left"},
      // time left rounds up: 1 byte at 2 bytes a second still needs a second
      {{1299, 1300, 2.0}, "[###################-]   99%  1.3 KiB / 1.3 KiB  2 B/s  0:01 left"},
      {{131072, 131072, 11776.0},
       "[####################]  100%  128.0 KiB / 128.0 KiB  11.5 KiB/s  0:00 left"},
      {{0, 0, std::nullopt}, "[####################]  100%  0 B / 0 B  -- B/s  0:00 left"},
      {{1, 3LL << 30, 1048576.0}, "[--------------------]    0%  1 B / 3.0 GiB  1.0 MiB/s  51:12 left"},
      {{0, 8LL << 30, 1024.0}, "[--------------------]    0%  0 B / 8.0 GiB  1.0 KiB/s  2330:10:08 left"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bar);
    EXPECT_EQ(ProgressBarText(c.figures), c.bar);
  }
}

// Rates round to the nearest whole number, halves up (2.5 gives 3), and a missing rate is written
// as 0.
TEST(CliProgressFormatTest, JsonLineCarriesJobPassFiguresAndTheFinalMark) {
  const struct {
    std::string job;
    int pass;
    ProgressFigures figures;
    bool final;
    // Zero leaves the keys out of the line, as a pass of 0 does.
    int step, steps;
    std::string json;
  } cases[] = {
      {"firmware",
       0,
       {512, 1300, 1234.6},
       false,
       0,
       0,
       R"({"job":"firmware","sent":512,"total":1300,"rate":1235})"},
      {"firmware",
       2,
       {1300, 1300, std::nullopt},
       true,
       0,
       0,
       R"({"job":"firmware","pass":2,"sent":1300,"total":1300,"rate":0,"final":true})"},
      {"a\"b\\\n", 0, {}, false, 0, 0, R"({"job":"a\"b\\\n","sent":0,"total":0,"rate":0})"},
      // A recipe's step, a pass, and sizes beyond 32 bits.
      {"font",
       3,
       {5LL << 32, 6LL << 32, 0.4},
       false,
       3,
       6,
       R"({"job":"font","step":3,"steps":6,"pass":3,"sent":21474836480,"total":25769803776,"rate":0})"},
      // Text that is not plain ASCII: UTF-8 stays, a Latin-1 byte is read as Latin-1.
      {"caf\xC3\xA9 \xE9\t\x7F",
       0,
       {1, 2, 2.5},
       false,
       0,
       0,
       "{\"job\":\"caf\xC3\xA9 \xC3\xA9\\t\x7F\",\"sent\":1,\"total\":2,\"rate\":3}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(ProgressJsonLine(c.job, c.pass, c.figures, c.final, c.step, c.steps), c.json);
  }
}

TEST(CliProgressDisplayTest, RedrawsAtMostFiveTimesASecondAndAlwaysAtTheEnd) {
  ScriptedClock clock;
  std::ostringstream err;
  ProgressDisplay display(ProgressMode::Json, err, clock);
  display.SetJob("raw");
  display.Begin(1000);  // drawn: the start
  for (int sent = 1; sent <= 1000; ++sent) {
    clock.Advance(1ms);  // a second in all: 1000 steps
    display.Update(sent);
  }
  display.End();  // drawn: the end, whatever the throttle says

  std::vector<std::string> lines;
  std::istringstream text(err.str());
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  // An ASSERT, since the checks below index up to lines[6]. The update at 1000 ms and End both
  // report 1000 bytes; only End's line carries the final mark.
  ASSERT_EQ(lines.size(), 7u) << err.str();  // start, 200 ms .. 1000 ms, final
  EXPECT_EQ(lines[0], R"({"job":"raw","sent":0,"total":1000,"rate":0})");
  EXPECT_EQ(lines[1], R"({"job":"raw","sent":200,"total":1000,"rate":1000})");
  EXPECT_EQ(lines[6], R"({"job":"raw","sent":1000,"total":1000,"rate":1000,"final":true})");
}

TEST(CliProgressDisplayTest, RateFollowsTheLatestSecondsNotTheWholeDownload) {
  ScriptedClock clock;
  std::ostringstream err;
  ProgressDisplay display(ProgressMode::Json, err, clock);
  display.SetJob("raw");
  display.Begin(100000);
  std::int64_t sent = 0;
  for (int i = 0; i < 50; ++i) {  // 10 s at 100 bytes a second
    clock.Advance(200ms);
    display.Update(sent += 20);
  }
  // 1000 + 50000 bytes in 15 s would average 3400 a second; expecting 10000 proves that the slow
  // first 10 s no longer count.
  for (int i = 0; i < 25; ++i) {  // then 5 s at 10000 bytes a second
    clock.Advance(200ms);
    display.Update(sent += 2000);
  }
  const std::string out = err.str();
  // The objects are not nested, so the last brace opens the last line.
  const std::string last = out.substr(out.rfind('{'));
  EXPECT_EQ(last, R"({"job":"raw","sent":51000,"total":100000,"rate":10000})"
                  "\n");
}

TEST(CliProgressDisplayTest, BarRedrawsInPlaceAndEndsItsLineBeforeOtherText) {
  ScriptedClock clock;
  std::ostringstream err;
  ProgressDisplay display(ProgressMode::Bar, err, clock);
  display.Begin(9);
  // Long enough to pass the redraw throttle, and it makes the rate 9 bytes in 1 s.
  clock.Advance(1s);
  display.Update(9);
  display.BreakLine();  // a message comes: the bar's line is finished first
  EXPECT_EQ(err.str(),
            "\r[--------------------]    0%  0 B / 9 B  -- B/s  -:-- left"
            "\r[####################]  100%  9 B / 9 B  9 B/s  0:00 left \n");  // covers "--"

  std::ostringstream none;
  ProgressDisplay silent(ProgressMode::None, none, clock);
  silent.Begin(9);
  silent.Update(9);
  silent.End();
  EXPECT_EQ(none.str(), "");
  EXPECT_FALSE(silent.Running());
}

}  // namespace
}  // namespace zelt::cli
