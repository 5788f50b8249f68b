#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>

#include "cli/cli_job_host.h"
#include "support/fake_os_port.h"
#include "transfer/direct_commands.h"

namespace zelt::cli {
namespace {

using namespace std::chrono_literals;
using test::FakeDevice;
using test::FakeOsPort;
using test::ScriptedClock;

// A host over a fake device with scripted time; its console is two string streams.
struct HostFixture {
  explicit HostFixture(bool interactive, std::string answers = "", std::chrono::milliseconds ctsTimeout = 30s,
                       bool quiet = false)
      : in(answers),
        host(
            1, [this] { return std::make_unique<FakeOsPort>(device); },
            Console{in, out, err, interactive, false}, clock, ctsTimeout, quiet) {}

  FakeDevice device;
  ScriptedClock clock;
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  CliJobHost host;
};

TEST(CliJobHostTest, WithoutATerminalRetriesUntilTheTimeOutThenGivesUp) {
  HostFixture f(false, "", 10s);
  EXPECT_EQ(f.host.AskRetry(), RetryAnswer::Yes);
  f.clock.Advance(9999ms);
  EXPECT_EQ(f.host.AskRetry(), RetryAnswer::Yes);
  EXPECT_EQ(f.err.str(), "");
  f.clock.Advance(1ms);
  EXPECT_EQ(f.host.AskRetry(), RetryAnswer::GiveUp);
  EXPECT_EQ(f.err.str(), "The printer is not ready: clear-to-send stayed off for more than 10 s\n");
}

// The whole road: CTS never comes on, the open gives up after the time-out, and the job
// reports why, instead of hanging a script.
TEST(CliJobHostTest, ClearToSendThatNeverComesEndsTheJob) {
  HostFixture f(false, "", 5s);
  f.device.clearToSend = false;
  EXPECT_EQ(InitializePrinter(f.host), JobResult::OpenFailed);
  EXPECT_TRUE(f.device.writes.empty());
  EXPECT_FALSE(f.device.isOpen);
  // Asked first after 2 s and every 2 s after; the first question 5 s or more after
  // the wait began gives up.
  EXPECT_EQ(f.clock.slept(), 6s);
  EXPECT_NE(f.err.str().find("Open port failed: the printer is not ready"), std::string::npos) << f.err.str();
}

TEST(CliJobHostTest, OnATerminalAsksThePerson) {
  const struct {
    std::string typed;
    RetryAnswer expected;
  } cases[] = {
      {"y\n", RetryAnswer::Yes}, {"YES\n", RetryAnswer::Yes}, {" y \n", RetryAnswer::Yes},
      {"n\n", RetryAnswer::No},  {"\n", RetryAnswer::No},     {"yess\n", RetryAnswer::No},
      {"", RetryAnswer::GiveUp},  // end of input: nobody left to answer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    HostFixture f(true, c.typed);
    EXPECT_EQ(f.host.AskRetry(), c.expected);
    EXPECT_EQ(f.err.str().rfind("Time-out: Retry again? [y/N] ", 0), 0u);
  }
}

TEST(CliJobHostTest, FailuresGoToStandardErrorWithTheReasonEvenWhenQuiet) {
  HostFixture f(false, "", 30s, /*quiet=*/true);
  f.host.ReportFailure("Open port failed", "COM1 (/dev/ttyS0): Permission denied\r\n");
  f.host.ReportFailure("Write to port failed", "");
  f.host.ShowMessage("USB not ready");
  EXPECT_EQ(f.err.str(),
            "Open port failed: COM1 (/dev/ttyS0): Permission denied\n"
            "Write to port failed\n");
  EXPECT_EQ(f.out.str(), "");

  HostFixture talkative(false);
  talkative.host.ShowMessage("USB not ready");
  EXPECT_EQ(talkative.err.str(), "USB not ready\n");
}

TEST(CliJobHostTest, PausesSleepOnTheClock) {
  HostFixture f(false);
  EXPECT_EQ(SendReadSequence(f.host, ReadSequence::Start), JobResult::Done);
  EXPECT_EQ(f.clock.slept(), 600ms);
  EXPECT_EQ(f.device.opened, (std::vector<std::string>{"COM1"}));
}

}  // namespace
}  // namespace zelt::cli
