#include "app/core/bench_view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zelt::app {
namespace {

using namespace std::chrono_literals;

const Clock::TimePoint kT0{std::chrono::seconds(1000)};

PrinterRow Row(const std::string& label, PrinterState state) {
  PrinterRow row;
  row.spec = {label, "COM1", "/dev/ttyUSB0", ""};
  row.state = state;
  if (state != PrinterState::Waiting && state != PrinterState::Absent) row.jobStart = kT0;
  return row;
}

TEST(BenchView, TileOfEachState) {
  struct Case {
    const char* name;
    PrinterRow row;
    const char* word;
    TileColour colour;
    const char* detail;
  };
  PrinterRow gone = Row("p", PrinterState::Absent);
  gone.jobStart = kT0;  // seen once, now away
  PrinterRow stopped = Row("p", PrinterState::Stopped);
  stopped.stopped = 1;
  const std::vector<Case> cases = {
      {"not started", Row("p", PrinterState::Waiting), "waiting", TileColour::Waiting, "waiting"},
      {"never appeared", Row("p", PrinterState::Absent), "waiting", TileColour::Waiting,
       "waiting for printer"},
      {"left", gone, "gone", TileColour::Gone, "waiting for printer"},
      {"opening", Row("p", PrinterState::Opening), "sending", TileColour::Sending, "opening"},
      {"sending", Row("p", PrinterState::Sending), "sending", TileColour::Sending, "sending"},
      {"done", Row("p", PrinterState::Done), "done", TileColour::Done, "done"},
      {"failed", Row("p", PrinterState::Failed), "failed", TileColour::Failed, "failed"},
      {"stopped", stopped, "failed", TileColour::Failed, "stopped"},
  };
  for (const Case& c : cases) {
    BenchView view(false);
    view.Update({c.row}, kT0, {});
    ASSERT_EQ(view.Tiles().size(), 1u) << c.name;
    const BenchTile& tile = view.Tiles()[0];
    EXPECT_EQ(tile.word, c.word) << c.name;
    EXPECT_EQ(tile.colour, c.colour) << c.name;
    EXPECT_EQ(tile.detail, c.detail) << c.name;
    EXPECT_EQ(tile.label, "p") << c.name;
    EXPECT_EQ(tile.port, "/dev/ttyUSB0") << c.name;
  }
}

TEST(BenchView, ProgressWithBytesAndTimeLeft) {
  PrinterRow row = Row("p", PrinterState::Sending);
  row.sendStart = kT0;
  row.sent = 16 * 1024;
  row.total = 64 * 1024;
  row.step = 2;
  row.steps = 5;
  row.stepTitle = "2/5 font B";
  BenchView view(false);
  // 16 KiB went out at once; then 8 KiB a second, read by a window five times a second.
  for (auto at = 0ms; at <= 3000ms; at += 200ms) {
    row.sent = 16 * 1024 + 8192 * static_cast<std::int64_t>(at.count()) / 1000;
    view.Update({row}, kT0 + at, {});
    if (at < BenchView::kRateWindow) {
      // Too early to know the rate: no time left rather than a wrong one.
      EXPECT_FALSE(view.Tiles()[0].secondsLeft) << at.count();
      EXPECT_EQ(view.Tiles()[0].progress.find("left"), std::string::npos) << view.Tiles()[0].progress;
    }
  }
  // 40 KiB sent, 24 KiB to go at 8 KiB/s; the average since the start would say 2 s.
  const BenchTile& sending = view.Tiles()[0];
  EXPECT_DOUBLE_EQ(sending.fraction, 40.0 / 64.0);
  ASSERT_TRUE(sending.secondsLeft);
  EXPECT_NEAR(*sending.secondsLeft, 3.0, 0.01);
  EXPECT_EQ(sending.progress, "40.0 KiB / 64.0 KiB, 0:03 left");
  EXPECT_EQ(sending.step, "step 2/5 font B");

  // The next download starts its measurement over.
  row.sendStart = kT0 + 3100ms;
  row.sent = 1024;
  view.Update({row}, kT0 + 3200ms, {});
  EXPECT_FALSE(view.Tiles()[0].secondsLeft);

  // Ended: no time left to tell, the figures stay.
  row.state = PrinterState::Done;
  row.sent = row.total;
  row.jobEnd = kT0 + 8s;
  view.Update({row}, kT0 + 20s, {});
  EXPECT_DOUBLE_EQ(view.Tiles()[0].fraction, 1.0);
  EXPECT_EQ(view.Tiles()[0].progress, "64.0 KiB / 64.0 KiB");

  // A job without a body shows what went to the port; done means full.
  PrinterRow init = Row("q", PrinterState::Done);
  init.wireBytes = 10;
  view.Update({init}, kT0, {});
  EXPECT_DOUBLE_EQ(view.Tiles()[0].fraction, 1.0);
  EXPECT_EQ(view.Tiles()[0].progress, "10 B");
}

TEST(BenchView, LastErrorInFull) {
  PrinterRow failing = Row("p", PrinterState::Failed);
  failing.error = "Open port failed; Cannot open /dev/ttyUSB0: No such file or directory";
  failing.lastFailure = failing.error;
  // A station's printer at work again after a failure keeps the failure in view.
  PrinterRow again = Row("q", PrinterState::Sending);
  again.lastFailure = "Write to port failed";
  PrinterRow stopped = Row("r", PrinterState::Stopped);
  stopped.lastFailure = "Interrupted";
  BenchView view(true);
  view.Update({failing, again, stopped}, kT0, {});
  EXPECT_EQ(view.Tiles()[0].error, failing.error);
  EXPECT_EQ(view.Tiles()[1].error, "Write to port failed");
  EXPECT_EQ(view.Tiles()[2].error, "Interrupted");
}

// A station's printer waiting to be taken away shows how its latest job ended, even
// when the window never saw the moment it ended.
TEST(BenchView, StationPrinterLeavingKeepsItsLatestResult) {
  BenchView view(true);
  PrinterRow row = Row("p", PrinterState::Sending);
  view.Update({row}, kT0, {});

  row.state = PrinterState::Leaving;
  row.passes = 1;
  view.Update({row}, kT0 + 1s, {});
  EXPECT_EQ(view.Tiles()[0].word, "done");
  EXPECT_EQ(view.Tiles()[0].counts, "1 passed, 0 failed");

  row.state = PrinterState::Sending;
  view.Update({row}, kT0 + 2s, {});
  row.state = PrinterState::Leaving;
  row.failures = 1;
  view.Update({row}, kT0 + 3s, {});
  EXPECT_EQ(view.Tiles()[0].word, "failed");
  view.Update({row}, kT0 + 4s, {});  // nothing new: the same word
  EXPECT_EQ(view.Tiles()[0].word, "failed");

  row.state = PrinterState::Done;  // seen at its end this time
  row.passes = 2;
  view.Update({row}, kT0 + 5s, {});
  row.state = PrinterState::Leaving;
  view.Update({row}, kT0 + 6s, {});
  EXPECT_EQ(view.Tiles()[0].word, "done");
  EXPECT_EQ(view.Tiles()[0].counts, "2 passed, 1 failed");
}

TEST(BenchView, TotalsAndElapsedTime) {
  PrinterRow stopped = Row("e", PrinterState::Stopped);
  stopped.stopped = 1;
  PrinterRow done = Row("c", PrinterState::Done);
  done.passes = 1;
  const std::vector<PrinterRow> rows = {Row("a", PrinterState::Waiting), Row("b", PrinterState::Sending),
                                        done, Row("d", PrinterState::Failed), stopped};
  BenchView bench(false);
  bench.Update(rows, kT0 + 65s, {kT0, std::nullopt});
  const BenchTotals& totals = bench.Totals();
  EXPECT_EQ(totals.printers, 5);
  EXPECT_EQ(totals.waiting, 1);
  EXPECT_EQ(totals.sending, 1);
  EXPECT_EQ(totals.done, 1);
  EXPECT_EQ(totals.failed, 2);
  EXPECT_EQ(totals.stopped, 1);
  EXPECT_EQ(totals.text, "5 printers: 1 sending, 1 waiting, 1 done, 2 failed (1 stopped)");
  EXPECT_EQ(totals.elapsed, "1:05");

  // Once the run ended the clock stands.
  bench.Update(rows, kT0 + 3h, {kT0, kT0 + 3723s});
  EXPECT_EQ(bench.Totals().elapsed, "1:02:03");
  // Before the run: nothing elapsed.
  bench.Update(rows, kT0, {});
  EXPECT_EQ(bench.Totals().elapsed, "0:00");

  PrinterRow served = Row("s", PrinterState::Absent);
  served.jobStart = kT0;
  served.passes = 3;
  served.failures = 1;
  BenchView station(true);
  station.Update({served}, kT0, {});
  EXPECT_EQ(station.Totals().text, "1 printer: 1 gone \u2014 3 passed, 1 failed");
  EXPECT_EQ(station.Tiles()[0].counts, "3 passed, 1 failed");
}

}  // namespace
}  // namespace zelt::app
