#include "util/recent_rate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace zelt {
namespace {

using namespace std::chrono_literals;

const Clock::TimePoint kT0{std::chrono::seconds(1000)};
constexpr double kLine = 11520;  // bytes a second of a 115200 baud line
constexpr std::int64_t kBuffer = 32 * 1024;

struct Sample {
  std::chrono::milliseconds at;
  std::int64_t count;
};

// A reading every 200 ms from `from` to `to`, growing at `perSecond` from `start`.
std::vector<Sample> Steady(std::chrono::milliseconds from, std::chrono::milliseconds to, std::int64_t start,
                           double perSecond) {
  std::vector<Sample> samples;
  for (auto at = from; at <= to; at += 200ms) {
    samples.push_back({at, start + static_cast<std::int64_t>(
                                       perSecond * std::chrono::duration<double>(at - from).count())});
  }
  return samples;
}

std::vector<Sample> Join(std::vector<Sample> first, const std::vector<Sample>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

TEST(RecentRate, ScriptedReadings) {
  struct Case {
    const char* name;
    std::vector<Sample> samples;
    std::optional<double> rate;  // after the last sample; nullopt: not known yet
    std::optional<double> soFar;
  };
  const std::vector<Case> cases = {
      {"nothing yet", {}, std::nullopt, std::nullopt},
      {"one reading", {{0ms, 500}}, std::nullopt, std::nullopt},
      {"steady, less than a window", Steady(0ms, 2800ms, 0, kLine), std::nullopt, kLine},
      {"steady, a whole window", Steady(0ms, 3000ms, 0, kLine), kLine, kLine},
      // The port's buffer takes 32 KiB at once, then the line's pace: an average since the
      // start reads (32 KiB + 6 s of line) / 6 s, half again the line's rate.
      {"burst, then the line's pace", Join({{0ms, 0}}, Steady(100ms, 6100ms, kBuffer, kLine)), kLine, kLine},
      {"the printer stalls", Join(Steady(0ms, 3000ms, 0, kLine), Steady(3200ms, 6400ms, 34560, 0)), 0.0, 0.0},
      // A new download of the same size: the count falls back and the window starts over.
      {"a new download", Join(Steady(0ms, 5000ms, 0, kLine), Steady(5200ms, 7000ms, 100, kLine)),
       std::nullopt, kLine},
      // A window that is not drawn for a while reads the rate over the gap.
      {"readings far apart", {{0ms, 0}, {10s, 115200}}, kLine, kLine},
      {"a reading out of order is ignored", {{0ms, 0}, {3000ms, 34560}, {2000ms, 0}}, kLine, kLine},
  };
  for (const Case& c : cases) {
    RecentRate rate(3000ms);
    for (const Sample& sample : c.samples) rate.Add(kT0 + sample.at, sample.count);
    ASSERT_EQ(rate.Rate().has_value(), c.rate.has_value()) << c.name;
    if (c.rate) EXPECT_NEAR(*rate.Rate(), *c.rate, kLine * 0.01) << c.name;
    ASSERT_EQ(rate.RateSoFar().has_value(), c.soFar.has_value()) << c.name;
    if (c.soFar) EXPECT_NEAR(*rate.RateSoFar(), *c.soFar, kLine * 0.01) << c.name;
  }
}

}  // namespace
}  // namespace zelt
