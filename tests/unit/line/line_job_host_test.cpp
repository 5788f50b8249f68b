// A line's printer host: real jobs against a fake port, and what it reports as values.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jobs/job_exit.h"
#include "jobs/printer_jobs.h"
#include "line/line_job_host.h"
#include "port/forwarding_os_port.h"
#include "support/fake_os_port.h"
#include "support/printer_streams.h"
#include "support/temp_file.h"
#include "transfer/firmware_jobs.h"
#include "util/interruption.h"

namespace zelt {
namespace {

using namespace std::chrono_literals;
using test::FakeDevice;
using test::FakeOsPort;
using test::ScriptedClock;

// Runs real firmware jobs on a LineJobHost over a fake port and checks the values it reports. The
// host opens its port through a factory, which wraps the fake device in a SlowPort; each write
// there moves the scripted clock and counts up. That clock drives rates, time-outs and pauses, and
// the count decides when the stop request turns on. Reports land in a Recorded, which the tests
// compare with what the device received.
struct Recorded {
  std::vector<std::pair<std::int64_t, std::int64_t>> sent;
  std::vector<ProgressReport> progress;
  std::vector<std::pair<std::string, std::optional<std::uint16_t>>> status;
  std::vector<std::pair<MessageKind, std::string>> messages;
  std::vector<JobStep> steps;
};

// Keeps each kind of report in its own list, in order of arrival. The order between different
// kinds is not kept.
class RecordingReports final : public PrinterReports {
 public:
  void Sent(std::int64_t sent, std::int64_t total) override { got.sent.emplace_back(sent, total); }
  void Progress(const ProgressReport& progress) override { got.progress.push_back(progress); }
  void Status(const std::string& line, std::optional<std::uint16_t> crc) override {
    got.status.emplace_back(line, crc);
  }
  void Message(MessageKind kind, const std::string& text) override { got.messages.emplace_back(kind, text); }
  void Step(const JobStep& step) override { got.steps.push_back(step); }
  Recorded got;
};

// A printer that takes 10 ms for every write, and a stop request once `stopAfter`
// writes went out.
class SlowPort final : public ForwardingOsPort {
 public:
  // Clock and counter are references into the fixture, so time and count carry on if the host
  // opens another port.
  SlowPort(std::unique_ptr<OsPort> inner, ScriptedClock& clock, int& writes)
      : ForwardingOsPort(std::move(inner)), clock_(clock), writes_(writes) {}
  bool Write(const std::uint8_t* data, std::size_t count) override {
    // Time passes and the write counts before the device sees the data, so a write that fails
    // counts as well.
    clock_.Advance(10ms);
    ++writes_;
    return Inner().Write(data, count);
  }

 private:
  ScriptedClock& clock_;
  int& writes_;
};

struct HostFixture {
  // The host is built last because it takes the clock and the reports. Its stop check reads writes
  // and stopAfter when called, so a test may set stopAfter after construction.
  explicit HostFixture(bool quiet = false, std::chrono::milliseconds ctsTimeout = 30s)
      : host(
            LineJobHostSetup{1, clock, ctsTimeout, quiet, 100ms, [this] { return writes >= stopAfter; }},
            [this] {
              return std::make_unique<SlowPort>(std::make_unique<FakeOsPort>(device), clock, writes);
            },
            reports) {}

  FakeDevice device;
  ScriptedClock clock;
  int writes = 0;
  // Far more writes than a test makes, so by default nobody asks for a stop.
  int stopAfter = 1 << 30;
  RecordingReports reports;
  LineJobHost host;
};

std::string Body(std::size_t size) {
  std::string body;
  // Repeats A to Z by position: byte 26 is 'A' again. The content, and with it the CRC, is the
  // same in every run.
  for (std::size_t i = 0; i < size; ++i) body += static_cast<char>('A' + i % 26);
  return body;
}

TEST(LineJobHostTest, AFirmwareDownloadReportsReadingsStatusAndCrcAsValues) {
  HostFixture f;
  const std::string body = Body(3000);
  const test::TempFile file(body);
  f.host.SetProgressStep(2, 5, "firmware", "2/5 firmware");
  ASSERT_EQ(RunFirmwareJob(f.host, file.Path(), 100), kExitDone);

  const Recorded& got = f.reports.got;
  // BytesWritten() must match what reached the device, byte for byte in number.
  EXPECT_EQ(f.device.AllBytes().size(), static_cast<std::size_t>(f.host.BytesWritten()));
  ASSERT_EQ(got.status.size(), 1u);
  // The CRC is worked out here from the file's content and compared both as a number and inside
  // the status line.
  const std::uint16_t crc = test::printer::CrcRegister(body);
  EXPECT_EQ(got.status[0].first, "3000 Bytes  CRC=" + CrcText(crc));
  EXPECT_EQ(got.status[0].second, crc);
  for (const auto& [kind, text] : got.messages) EXPECT_EQ(kind, MessageKind::Note) << text;
  ASSERT_EQ(got.steps.size(), 1u);
  EXPECT_EQ(got.steps[0].title, "2/5 firmware");

  // Every chunk's figures for the row; readings at the start, at most five a second,
  // and a last one marked final with everything sent.
  EXPECT_EQ(got.sent.front(), std::make_pair(std::int64_t{0}, std::int64_t{3000}));
  EXPECT_EQ(got.sent.back(), std::make_pair(std::int64_t{3000}, std::int64_t{3000}));
  // The first reading, the last and at least one between them.
  ASSERT_GE(got.progress.size(), 3u);
  const ProgressReport& first = got.progress.front();
  EXPECT_EQ(first.figures.sent, 0);
  // Nothing has been sent yet, so there is no rate to give.
  EXPECT_FALSE(first.figures.rate);
  const ProgressReport& last = got.progress.back();
  EXPECT_TRUE(last.final);
  EXPECT_EQ(last.figures.sent, 3000);
  EXPECT_EQ(last.figures.total, 3000);
  ASSERT_TRUE(last.figures.rate);
  EXPECT_GT(*last.figures.rate, 0);
  EXPECT_EQ(last.SecondsLeft(), 0.0);
  // A fresh scripted clock still shows the starting time, so the difference is the time the job
  // took.
  const auto elapsed = f.clock.Now() - ScriptedClock().Now();
  // Leaves out the final reading, which may come at any moment, and allows one at the start and
  // one for each full 200 ms. A job of 1 s may give six readings and the final one.
  EXPECT_LE(got.progress.size() - 1, 1 + static_cast<std::size_t>(elapsed / 200ms));
  for (std::size_t i = 0; i < got.progress.size(); ++i) {
    const ProgressReport& reading = got.progress[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(reading.job, "firmware");
    EXPECT_EQ(reading.step, 2);
    EXPECT_EQ(reading.steps, 5);
    EXPECT_EQ(reading.final, i + 1 == got.progress.size());
    if (i > 0) EXPECT_GE(reading.figures.sent, got.progress[i - 1].figures.sent);
  }
}

TEST(LineJobHostTest, ClearToSendThatNeverComesFailsWithTheReasonAfterTheTimeOut) {
  // The 5 s pass on the scripted clock, not in real time, and turn up in the text of the first
  // message.
  HostFixture f(false, 5s);
  f.device.clearToSend = false;
  const test::TempFile file(Body(10));
  EXPECT_EQ(RunFirmwareJob(f.host, file.Path(), 100), kExitFailed);
  // Not a single byte may go out while clear-to-send is off.
  EXPECT_TRUE(f.device.writes.empty());
  const std::vector<std::pair<MessageKind, std::string>> expected = {
      {MessageKind::Failure, "The printer is not ready: clear-to-send stayed off for more than 5 s"},
      {MessageKind::Failure, "Open port failed: the printer is not ready (clear-to-send stayed off)"},
  };
  EXPECT_EQ(f.reports.got.messages, expected);
  EXPECT_TRUE(f.reports.got.status.empty());
  EXPECT_EQ(f.host.BytesWritten(), 0);
}

TEST(LineJobHostTest, AStopRequestEndsTheDownloadPartWayOnceArmed) {
  HostFixture f;
  // The stop turns on with the fortieth write, in the middle of the 3000 bytes. The test does not
  // arm interrupts itself, so running the job must do it.
  f.stopAfter = 40;
  const test::TempFile file(Body(3000));
  EXPECT_EQ(RunFirmwareJob(f.host, file.Path(), 100), kExitFailed);
  EXPECT_FALSE(f.device.isOpen);
  EXPECT_LT(f.host.BytesWritten(), 3000);
  ASSERT_FALSE(f.reports.got.messages.empty());
  EXPECT_EQ(f.reports.got.messages.back(),
            std::make_pair(MessageKind::Failure,
                           std::string("Interrupted: the download stopped part-way; the port is closed")));
  // A status line would claim a completed download, so a stopped one reports none.
  EXPECT_TRUE(f.reports.got.status.empty());
}

TEST(LineJobHostTest, PausesAndTheCountdownWatchTheStopRequestOnlyOnceArmed) {
  HostFixture f;
  f.stopAfter = 0;  // asked for from the start
  // The request is visible before arming; arming only decides whether a pause acts on it.
  EXPECT_TRUE(f.host.InterruptRequested());
  f.host.Pause(120ms);  // not armed yet: waited out
  EXPECT_EQ(f.clock.slept(), 120ms);
  f.host.ArmInterrupts();
  // Throws before any waiting, so the slept time below stays at 120 ms.
  EXPECT_THROW(f.host.Pause(120ms), Interrupted);
  EXPECT_EQ(f.clock.slept(), 120ms);

  // A second host without a stop request, since the first would be interrupted. The fixture sets
  // the tick to 100 ms.
  HostFixture g;
  g.host.StartCountdown();
  EXPECT_TRUE(g.host.CountdownStarted());
  g.host.RunCountdown();  // five ticks of 100 ms
  EXPECT_EQ(g.clock.slept(), 500ms);
  EXPECT_FALSE(g.host.CountdownStarted());
}

TEST(LineJobHostTest, NotesAndFailuresAreToldApartAndQuietDropsOnlyNotes) {
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet);
    HostFixture f(quiet);
    std::vector<std::string> observed;
    // The observer hears all four texts even when quiet keeps the notes out of the reports.
    f.host.SetMessageObserver([&](const std::string& text) { observed.push_back(text); });
    f.host.Inform("Pass 2");
    f.host.ShowMessage("USB not ready");
    // Heading and detail are joined by ": ", and the line end of the detail is dropped.
    f.host.ReportFailure("Open port failed", "No such file or directory\r\n");
    // Tell() counts as a failure here, so quiet does not silence it.
    f.host.Tell("Countdown interrupted");

    std::vector<std::pair<MessageKind, std::string>> expected;
    if (!quiet) expected = {{MessageKind::Note, "Pass 2"}, {MessageKind::Note, "USB not ready"}};
    expected.emplace_back(MessageKind::Failure, "Open port failed: No such file or directory");
    expected.emplace_back(MessageKind::Failure, "Countdown interrupted");
    EXPECT_EQ(f.reports.got.messages, expected);
    EXPECT_EQ(observed.size(), 4u);
  }
}

}  // namespace
}  // namespace zelt
