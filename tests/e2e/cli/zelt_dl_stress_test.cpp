// zelt-dl against printers that stop reading, readers that vanish, files that never
// end and signals: it ends each job promptly with its reason and the port closed.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/zelt_dl_fixture.h"
#include "support/test_paths.h"

namespace zelt::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

const std::string kInterrupted = "Interrupted: the download stopped part-way; the port is closed\n";

class ZeltDlStressTest : public ZeltDlTest {
 protected:
  void SetUp() override {
    ZeltDlTest::SetUp();
    // A FIFO this test writes to may lose its reader (zelt-dl ending).
    signal(SIGPIPE, SIG_IGN);
  }

  std::string Fifo(const std::string& name) {
    const fs::path path = folder_ / name;
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    return path.string();
  }

  // The port is free again: the next run gets its bytes through.
  void ExpectPortFree() {
    printer_.ReadUntilQuiet(200ms);
    const ChildResult next = Run({"--port", "COM1", "init"});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(Arrived(10), B("^default\r\n"));
  }
};

// One signal ends the job in each state where it used to block, within about a second.
TEST_F(ZeltDlStressTest, OneSignalEndsABlockedJobWithThePortClosed) {
  const std::string big = File("big.bin", Pattern(2 * 1024 * 1024));
  const std::string silentFifo = Fifo("silent");
  const std::string slowFifo = Fifo("slow");
  std::atomic<bool> feeding{true};
  // Feeds the slow FIFO a little at a time, as a slow network share or a program would.
  std::thread feeder([&] {
    const int fd = open(slowFifo.c_str(), O_WRONLY | O_CLOEXEC);
    const std::string chunk = Pattern(4096);
    while (fd >= 0 && feeding && write(fd, chunk.data(), chunk.size()) > 0) std::this_thread::sleep_for(20ms);
    if (fd >= 0) close(fd);
  });

  const struct {
    std::string what;
    std::vector<std::string> args;
    int signal;
    bool portFreeMeanwhile;  // the port is not opened while the file is being read
  } cases[] = {
      {"raw to a printer that stops reading", {"raw", big}, SIGINT, false},
      {"firmware to a printer that stops reading", {"firmware", big}, SIGTERM, false},
      {"dl-firmware from a FIFO that nobody writes", {"dl-firmware", silentFifo}, SIGINT, true},
      {"raw from a FIFO that is written slowly", {"raw", slowFifo}, SIGTERM, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--port", "COM1", "--progress", "none"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SteadyClock::time_point signalled;
    ChildRun run;
    run.args = args;
    run.whileRunning = [&](pid_t child) {
      // Stuck by now: the printer took its first bytes and reads no more, or the file
      // is still being waited for (a second run has started and ended meanwhile).
      if (!c.portFreeMeanwhile) {
        EXPECT_EQ(printer_.Read(1, 20s).size(), 1u);
      }
      EXPECT_TRUE(WaitUntilBlockedCatching(child, c.signal));
      if (c.portFreeMeanwhile) {
        ChildRun other;
        other.args = {"--port", "COM1", "init"};
        other.env = env_;
        EXPECT_EQ(RunChild(ZeltDlPath(), other).exitCode, 0) << "the port was held while reading the file";
      }
      signalled = SteadyClock::now();
      kill(child, c.signal);
    };
    const ChildResult result = Run(std::move(run));
    EXPECT_LT(SteadyClock::now() - signalled, 1500ms);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.substr(result.err.size() - std::min(result.err.size(), kInterrupted.size())),
              kInterrupted)
        << result.err;
    ExpectPortFree();
  }
  feeding = false;
  const int release = open(slowFifo.c_str(), O_RDONLY | O_NONBLOCK);  // a feeder still waiting to open
  feeder.join();
  if (release >= 0) close(release);
}

// send still waiting for its lines on standard input ends on a signal like the
// downloads, and sends nothing. (A job blocked on the printer: CliRunTest.)
TEST_F(ZeltDlStressTest, OneSignalEndsASendWaitingOnStandardInput) {
  ChildRun run;
  run.args = {"--port", "COM1", "send"};
  run.stdinStaysOpen = true;
  SteadyClock::time_point signalled;
  run.whileRunning = [&](pid_t child) {
    EXPECT_TRUE(WaitUntilBlockedCatching(child, SIGINT));
    signalled = SteadyClock::now();
    kill(child, SIGINT);
  };
  const ChildResult result = Run(std::move(run));
  EXPECT_LT(SteadyClock::now() - signalled, 1500ms);
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_EQ(result.err, "Interrupted; nothing was sent\n");
  ExpectPortFree();
}

// A FIFO as the device whose reader goes away: the write fails with its reason.
TEST_F(ZeltDlStressTest, ABrokenPipeToThePrinterIsAWriteFailureWithItsReason) {
  const std::string device = Fifo("printer");
  const struct {
    std::string command;
    std::size_t size;
  } cases[] = {{"firmware", 300000}, {"raw", 300000}, {"dl-firmware", 120000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string file = File(c.command + ".bin", Pattern(c.size));
    // The reader is there when zelt-dl opens its device, and goes after a few bytes.
    int reader = open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ChildRun run;
    run.args = {"-q", "--port", "LPT1", "--device", device, c.command, file};
    run.whileRunning = [&reader](pid_t) {
      std::size_t got = 0;
      char buffer[4096];
      while (got < 1000) {
        pollfd ready{reader, POLLIN, 0};
        if (poll(&ready, 1, 5000) <= 0) break;
        const ssize_t n = read(reader, buffer, sizeof buffer);
        if (n > 0) got += static_cast<std::size_t>(n);
      }
      close(reader);
      reader = -1;
    };
    const ChildResult result = Run(std::move(run));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err.rfind("Write to port failed: LPT1 (" + device + "): write failed after ", 0), 0u)
        << result.err;
    EXPECT_NE(result.err.find("Broken pipe ("), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(" of " + std::to_string(c.size) + " bytes of the file went out)\n"),
              std::string::npos)
        << result.err;
  }
}

// The reader of the progress output goes away: the download goes on to its end.
TEST_F(ZeltDlStressTest, AProgressStreamThatCannotBeWrittenIsLeftAlone) {
  const std::string body = Pattern(200000);
  std::string arrived;
  ChildRun run;
  run.args = {"--port", "COM1", "--progress", "json", "raw", File("body.bin", body)};
  run.errorReaderGone = true;
  run.whileRunning = [&](pid_t) {
    const Bytes got = printer_.Read(body.size(), 20s);
    arrived.assign(got.begin(), got.end());
  };
  const ChildResult result = Run(std::move(run));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "200000 Bytes\n");
  EXPECT_EQ(arrived.size(), body.size());
  EXPECT_TRUE(arrived == body);
}

// Files no download takes are refused before the port opens and before they fill memory.
TEST_F(ZeltDlStressTest, FilesTooLargeForADownloadAreRefusedUnread) {
  const std::string huge = (folder_ / "huge.bin").string();
  const int fd = open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 2147483648LL), 0);  // sparse: nothing on disk
  close(fd);
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"raw", huge},
       "File \"" + huge +
           "\" is too large: 2147483648 bytes, and the download takes at most 2147483647 bytes\n"},
      {{"firmware", huge},
       "File \"" + huge +
           "\" is too large: 2147483648 bytes, and the download takes at most 2147483647 bytes\n"},
      {{"dl-firmware", "/dev/zero"},
       "DL MODE SHOW LESS THEN 128KByte: File \"/dev/zero\" is too large: more than 131072 bytes, and the "
       "download takes at most 131072 bytes\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    std::vector<std::string> args = {"--port", "COM1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ChildRun run;
    run.args = args;
    run.timeout = 10s;
    const ChildResult result = Run(std::move(run));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(Arrived(0), Bytes{});
  }
}

}  // namespace
}  // namespace zelt::test
