#include <gtest/gtest.h>

#include <chrono>

#include "sim/line_pacer.h"

namespace zelt::sim {
namespace {

using namespace std::chrono_literals;
using Clock = LinePacer::Clock;

TEST(SimLinePacerTest, HoldsReadsToTenBitsAByte) {
  LinePacer pacer(115200);  // 11520 bytes a second
  const Clock::time_point start{};
  EXPECT_EQ(pacer.DoneAt(11520, start), start + 1s);

  // Reads that come a few milliseconds late (sleeps overshoot) must not slow the line.
  LinePacer late(115200);
  Clock::time_point done = start;
  for (int i = 0; i < 200; ++i) done = late.DoneAt(576, done + 2ms);  // 576 bytes: 50 ms
  EXPECT_EQ(done, start + 2ms + 10s);

  // After a real pause the line starts again from the moment bytes come.
  EXPECT_EQ(late.DoneAt(1152, done + 5s), done + 5s + 100ms);
}

// A reader whose sleep overshot by 300 ms (a busy machine) keeps the line's clock and
// catches up; a wait of the same length for bytes after it was back is the sender's,
// and counted as the line's idle time.
TEST(SimLinePacerTest, TheReadersOwnLatenessIsNotAPause) {
  const Clock::time_point start{};
  LinePacer overslept(115200);
  const Clock::time_point first = overslept.DoneAt(576, start);  // 50 ms of the line
  overslept.ReaderBackAt(first + 300ms);
  EXPECT_EQ(overslept.DoneAt(576, first + 301ms), first + 50ms);
  EXPECT_EQ(overslept.TakeIdle(), 0ms);

  LinePacer waited(115200);
  const Clock::time_point firstWaited = waited.DoneAt(576, start);
  waited.ReaderBackAt(firstWaited + 1ms);
  EXPECT_EQ(waited.DoneAt(576, firstWaited + 300ms), firstWaited + 350ms);
  EXPECT_EQ(waited.TakeIdle(), 299ms);  // the line stood idle from the reader's return
  EXPECT_EQ(waited.TakeIdle(), 0ms);
}

TEST(SimLinePacerTest, ZeroBaudDoesNotPace) {
  LinePacer pacer(0);
  const Clock::time_point now{};
  EXPECT_EQ(pacer.DoneAt(1 << 20, now), now);
  EXPECT_GT(pacer.SliceSize(), 4096u);
}

}  // namespace
}  // namespace zelt::sim
