/*
 * Checks how a fault to be played by a simulated printer is written, chosen and timed. ParseFault
 * turns text into an optional link and a Fault, FaultText turns a Fault back into text, and
 * FaultMisfits says why a fault does not suit a serial or a network printer. DrawFault picks a
 * fault from a seed and a link number, and its results are passed through those same functions.
 * The last tests drive FaultSchedule with byte counts and time points made up by the test, so
 * nothing waits for a real clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>

#include "sim/fault_schedule.h"
#include "sim/fault_spec.h"

namespace zelt::sim {
namespace {

using namespace std::chrono_literals;
using Clock = FaultSchedule::Clock;

// The defaults are what a bare fault name means: it strikes at byte 0, has no set duration and
// leaves the fraction at 1.
Fault Make(FaultKind kind, std::uint64_t offset = 0, std::optional<std::chrono::milliseconds> lasts = {},
           double fraction = 1) {
  return Fault{kind, offset, lasts, fraction};
}

TEST(SimFaultSpecTest, ParsesEveryKindWithItsOffsetAndArgument) {
  // The argument after ':' depends on the kind: for stop-reading a bare 1.5 is seconds and gives
  // 1500ms, while for slow 0.5 is a fraction. Without an argument lasts stays empty, which is
  // different from a duration of zero.
  const struct {
    const char* text;
    std::string link;
    Fault fault;
  } cases[] = {
      {"cts-off@4096:2s", "", Make(FaultKind::CtsOff, 4096, 2s)},
      {"cts-off@4096", "", Make(FaultKind::CtsOff, 4096)},
      {"stop-reading@1000", "", Make(FaultKind::StopReading, 1000)},
      {"stop-reading:1.5", "", Make(FaultKind::StopReading, 0, 1500ms)},
      {"vanish@5000:1s", "", Make(FaultKind::Vanish, 5000, 1s)},
      {"vanish:250ms", "", Make(FaultKind::Vanish, 0, 250ms)},
      {"slow:0.5", "", Make(FaultKind::Slow, 0, {}, 0.5)},
      {"slow@100:1", "", Make(FaultKind::Slow, 100, {}, 1)},
      {"refuse", "", Make(FaultKind::Refuse)},
      {"refuse:3s", "", Make(FaultKind::Refuse, 0, 3s)},
      {"never-read", "", Make(FaultKind::NeverRead)},
      {"reset@2000", "", Make(FaultKind::Reset, 2000)},
      {"no-close", "", Make(FaultKind::NoClose)},
      {"no-close@10:1s", "", Make(FaultKind::NoClose, 10, 1s)},
      {"/tmp/printer-2=vanish@0:1ms", "/tmp/printer-2", Make(FaultKind::Vanish, 0, 1ms)},
      // The link is what comes before the last '=': a path may hold one.
      {"/tmp/a=b=stop-reading", "/tmp/a=b", Make(FaultKind::StopReading)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedFault parsed = ParseFault(c.text);
    // Checked first because the choice means something only when there is no problem.
    ASSERT_EQ(parsed.problem, "");
    EXPECT_EQ(parsed.choice.link, c.link);
    ASSERT_TRUE(parsed.choice.fault.has_value());
    EXPECT_EQ(*parsed.choice.fault, c.fault);
  }
  // An empty fault together with an empty problem stands for random, not for an error, so a caller
  // has to test for it before using the fault.
  const ParsedFault random = ParseFault("COM=random");
  EXPECT_EQ(random.problem, "");
  EXPECT_EQ(random.choice.link, "COM");
  EXPECT_FALSE(random.choice.fault.has_value());
}

TEST(SimFaultSpecTest, RefusesWhatItCannotDoWithAReason) {
  // Several entries sit just outside a limit: 0.0001s is a tenth of a millisecond, 86401s is one
  // second over, and twenty nines do not fit in 64 bits. An '@' or ':' with nothing after it is
  // refused too, and not read as if it were absent.
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"", "unknown fault ''"},
      {"explode", "unknown fault 'explode' (known: cts-off"},
      {"=vanish", "the link before '=' is empty"},
      {"vanish@", "whole number"},
      {"vanish@-1", "whole number"},
      {"vanish@1e3", "whole number"},
      {"vanish@99999999999999999999", "whole number"},
      {"vanish:0s", "1ms to 86400s"},
      {"vanish:0.0001s", "1ms to 86400s"},
      {"vanish:86401s", "1ms to 86400s"},
      {"vanish:inf", "1ms to 86400s"},
      {"vanish:nan", "1ms to 86400s"},
      {"vanish:-1s", "1ms to 86400s"},
      {"vanish:2h", "1ms to 86400s"},
      {"vanish:", "1ms to 86400s"},
      {"vanish@5x", "whole number"},
      {"vanishing", "unknown fault"},
      {"slow", "fraction of the line rate"},
      {"slow:0", "fraction of the line rate"},
      {"slow:1.5", "fraction of the line rate"},
      {"slow:0.0009", "fraction of the line rate"},
      // Found by the fuzzer: a fraction so small that its shortest text had an exponent,
      // which does not read back.
      {"slow:.0000002000000002000", "fraction of the line rate"},
      {"slow:2s", "fraction of the line rate"},
      {"refuse@10", "refuse takes no byte offset"},
      {"never-read@10", "never-read takes no byte offset"},
      {"reset@10:1s", "reset takes no duration"},
      {"random@5", "random takes no offset"},
      {"random:1s", "random takes no offset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedFault parsed = ParseFault(c.text);
    EXPECT_NE(parsed.problem.find(c.says), std::string::npos) << parsed.problem;
  }
}

TEST(SimFaultSpecTest, EachFaultFitsItsKindOfPrinter) {
  // An empty answer means that the fault fits; the second argument is true for a network printer.
  // These three kinds fit both, cts-off fits only a printer that is not on the network, and the
  // last four fit only a network one.
  for (const FaultKind kind : {FaultKind::StopReading, FaultKind::Vanish, FaultKind::Slow}) {
    EXPECT_EQ(FaultMisfits(Make(kind), false), "");
    EXPECT_EQ(FaultMisfits(Make(kind), true), "");
  }
  EXPECT_EQ(FaultMisfits(Make(FaultKind::CtsOff), false), "");
  EXPECT_NE(FaultMisfits(Make(FaultKind::CtsOff), true).find("no clear-to-send"), std::string::npos);
  for (const FaultKind kind :
       {FaultKind::Refuse, FaultKind::NeverRead, FaultKind::Reset, FaultKind::NoClose}) {
    EXPECT_EQ(FaultMisfits(Make(kind), true), "");
    EXPECT_NE(FaultMisfits(Make(kind), false).find("needs a network printer"), std::string::npos);
  }
}

TEST(SimFaultSpecTest, TheTextOfAFaultParsesBackToIt) {
  // Each text is already in the form FaultText writes: durations in milliseconds and no offset
  // when it is 0. "cts-off@4096:2s" would parse to the same fault but come back as 2000ms. The
  // long slow value needs all 17 of its digits, as a shorter text would read back as 0.001.
  for (const char* text :
       {"cts-off@4096:2000ms", "stop-reading", "vanish@5000:1000ms", "slow:0.25", "slow:0.001",
        "slow:0.0010000000000000002", "refuse:3000ms", "never-read", "reset@2000", "no-close@7"}) {
    const ParsedFault parsed = ParseFault(text);
    ASSERT_TRUE(parsed.choice.fault.has_value()) << text;
    EXPECT_EQ(FaultText(*parsed.choice.fault), text);
  }
}

// The same seed draws the same fault on every machine (the numbers are pinned, not
// taken from the library's distributions); every draw fits its printer and parses back.
TEST(SimFaultSpecTest, ARandomFaultIsRepeatableAndFitsItsPrinter) {
  EXPECT_EQ(DrawFault(42, 0, false), DrawFault(42, 0, false));
  EXPECT_EQ(DrawFault(42, 3, true), DrawFault(42, 3, true));
  std::set<std::string> seen;
  // 400 seeds for each kind of printer make 800 draws over links 0 to 2, enough for the check of
  // the number of kinds below.
  for (std::uint64_t seed = 0; seed < 400; ++seed) {
    for (const bool network : {false, true}) {
      const Fault fault = DrawFault(seed, seed % 3, network);
      EXPECT_EQ(FaultMisfits(fault, network), "") << FaultText(fault);
      const ParsedFault back = ParseFault(FaultText(fault));
      ASSERT_TRUE(back.choice.fault.has_value()) << FaultText(fault);
      EXPECT_EQ(*back.choice.fault, fault) << FaultText(fault);
      // Keeps only the name: "vanish@5000:1000ms" gives "vanish". A text with neither sign, such
      // as "never-read", is kept whole because find_first_of then returns npos.
      seen.insert(FaultText(fault).substr(0, FaultText(fault).find_first_of("@:")));
    }
  }
  // Every kind comes up, and links of one seed differ.
  EXPECT_EQ(seen.size(), 8u);
  int differ = 0;
  // The comparison is made before the +=, so each link that differs from link 0 adds 1. Two links
  // may draw the same fault by chance, so of the 19 compared only 11 have to differ.
  for (std::uint64_t link = 1; link < 20; ++link) differ += DrawFault(7, link, true) != DrawFault(7, 0, true);
  EXPECT_GT(differ, 10);
}

TEST(SimFaultScheduleTest, StrikesAtItsOffsetExactlyAndEndsWhenItsTimeIsUp) {
  FaultSchedule schedule(Make(FaultKind::StopReading, 1000, 2s));
  // Any fixed point serves, as the schedule is handed the time with each call and only differences
  // matter.
  const Clock::time_point start{};
  EXPECT_EQ(schedule.Advance(start), FaultSchedule::Step::None);
  // Reads stop at the offset, however much the buffer could take.
  EXPECT_EQ(schedule.ReadLimit(4096), 1000u);
  schedule.Received(600);
  // 1000 - 600 bytes are left before the offset, so a read can never carry the count past it.
  EXPECT_EQ(schedule.ReadLimit(4096), 400u);
  EXPECT_EQ(schedule.Advance(start), FaultSchedule::Step::None);
  schedule.Received(400);
  // Reaching the offset does not strike by itself; the next Advance does. The duration runs from
  // that call, so a strike at 1s with 2s to last ends at 3s, not at 2s.
  EXPECT_FALSE(schedule.Striking(FaultKind::StopReading));
  // -1 means that there is no end to wait for, here because the fault has not struck yet.
  EXPECT_EQ(schedule.MillisecondsToEnd(start), -1);
  EXPECT_EQ(schedule.Advance(start + 1s), FaultSchedule::Step::Strike);
  EXPECT_TRUE(schedule.Striking(FaultKind::StopReading));
  EXPECT_FALSE(schedule.Striking(FaultKind::Vanish));
  EXPECT_EQ(schedule.MillisecondsToEnd(start + 1s), 2000);
  EXPECT_EQ(schedule.Advance(start + 2999ms), FaultSchedule::Step::None);
  EXPECT_EQ(schedule.Advance(start + 3s), FaultSchedule::Step::End);
  EXPECT_FALSE(schedule.Striking(FaultKind::StopReading));
  // Once over it never strikes again, and reads are no longer held.
  schedule.Received(5000);
  EXPECT_EQ(schedule.Advance(start + 10s), FaultSchedule::Step::None);
  EXPECT_EQ(schedule.ReadLimit(4096), 4096u);
}

TEST(SimFaultScheduleTest, AFaultForGoodNeverEndsAndAResetEndsAtOnce) {
  const Clock::time_point start{};
  FaultSchedule forGood(Make(FaultKind::Vanish));
  EXPECT_EQ(forGood.Advance(start), FaultSchedule::Step::Strike);  // offset 0: at once
  // Also -1 while striking, when no duration was given, so this value alone does not tell whether
  // a fault is active; Striking does.
  EXPECT_EQ(forGood.MillisecondsToEnd(start), -1);
  EXPECT_EQ(forGood.Advance(start + 100h), FaultSchedule::Step::None);
  EXPECT_TRUE(forGood.Striking(FaultKind::Vanish));

  FaultSchedule reset(Make(FaultKind::Reset, 10));
  reset.Received(10);
  EXPECT_EQ(reset.Advance(start), FaultSchedule::Step::Strike);
  // A reset has no duration either, but its time left is 0 and not -1, so the next Advance ends it
  // even at the same time point.
  EXPECT_EQ(reset.MillisecondsToEnd(start), 0);
  EXPECT_EQ(reset.Advance(start), FaultSchedule::Step::End);

  // A schedule without a fault can be used like any other: it never holds back a read and asks for
  // no wake-up.
  FaultSchedule none(std::nullopt);
  EXPECT_EQ(none.Advance(start), FaultSchedule::Step::None);
  EXPECT_EQ(none.ReadLimit(64), 64u);
  EXPECT_EQ(none.MillisecondsToEnd(start), -1);
}

}  // namespace
}  // namespace zelt::sim
