#include "cli/line/live_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zelt::cli {
namespace {

using namespace std::chrono_literals;

const Clock::TimePoint kT0{std::chrono::seconds(1000)};

std::string LineOf(const PrinterRow& row, Clock::TimePoint now, DownloadRates& rates) {
  const std::vector<std::string> lines = LiveTableLines({row}, now, false, rates);
  return lines.at(0);
}

// A port's buffer takes the first 16 KiB at once, then the printer reads 8 KiB a second:
// the table's rate and time left are the printer's, not the average since the start.
TEST(LiveTable, RateAndTimeLeftFollowTheRecentReadings) {
  PrinterRow row;
  row.spec = {"p1", "COM1", "/dev/ttyUSB0", ""};
  row.state = PrinterState::Sending;
  row.jobStart = row.sendStart = kT0;
  row.total = 64 * 1024;
  DownloadRates rates;
  std::string line;
  for (auto at = 0ms; at <= 3000ms; at += 200ms) {
    row.sent = 16 * 1024 + 8192 * static_cast<std::int64_t>(at.count()) / 1000;
    line = LineOf(row, kT0 + at, rates);
    if (at < DownloadRates::kWindow) EXPECT_NE(line.find("-- B/s  -:-- left"), std::string::npos) << line;
  }
  // 24 KiB to go at 8 KiB/s; the average since the start (13.3 KiB/s) would say 0:02.
  EXPECT_NE(line.find("8.0 KiB/s  0:03 left"), std::string::npos) << line;

  // A finished job shows its average over the whole download.
  row.state = PrinterState::Done;
  row.sent = row.total;
  row.jobEnd = kT0 + 8s;
  line = LineOf(row, kT0 + 9s, rates);
  EXPECT_NE(line.find("8.0 KiB/s  0:00 left"), std::string::npos) << line;
}

}  // namespace
}  // namespace zelt::cli
