// The BSD sockets link against printers on the loopback address that answer but take
// no data: the user's stall and drain time-outs govern them, not the system's limit on
// unacknowledged data, and the failure says the printer still answers; a stop request
// resets the connection.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "net/posix/posix_tcp_link.h"
#include "support/loopback_printer.h"

namespace zelt {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// A limit on unanswered data far below the time-outs: were it to cut the shut window's
// probing, the job would end at about this limit, and blame the cable.
constexpr std::chrono::milliseconds kUnansweredLimit = 1s;
// A loaded machine may be this late to notice a time-out.
constexpr std::chrono::milliseconds kSlack = 2s;

TEST(PosixTcpLink, APrinterThatAnswersButTakesNoDataIsEndedByTheUsersTimeOut) {
  const struct {
    const char* step;
    std::size_t bytes;  // more than the buffers hold: the write stalls; else the drain waits
    std::string says;
  } cases[] = {
      {"write", std::size_t{32} << 20,
       "the printer stopped taking data: nothing went out for 3 s while it still answers"},
      {"drain", 12000,
       "within 3 s (--drain-timeout, drain_timeout in [network]); it still answers but takes no data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    test::RecordingPrinter printer("127.0.0.1", {.reads = false, .receiveBuffer = 4096});
    ASSERT_TRUE(printer.Ok());
    NetworkTimeouts timeouts;
    timeouts.stall = 3s;
    timeouts.drain = 3s;
    PosixTcpLink link(kUnansweredLimit);
    ASSERT_TRUE(link.Connect(TcpAddress{"127.0.0.1", printer.Port()}, timeouts)) << link.LastErrorText();

    const std::vector<std::uint8_t> job(c.bytes, 0x5a);
    const auto start = SteadyClock::now();
    const bool ended = link.Write(job.data(), job.size()) && link.Finish();
    const auto took = SteadyClock::now() - start;
    EXPECT_FALSE(ended);
    EXPECT_NE(link.LastErrorText().find(c.says), std::string::npos) << link.LastErrorText();
    EXPECT_EQ(link.LastErrorText().find("pulled cable"), std::string::npos) << link.LastErrorText();
    EXPECT_GE(took, timeouts.stall - 100ms);
    EXPECT_LT(took, timeouts.stall + kSlack);
    // What it holds is all it acknowledged.
    EXPECT_GT(link.Unacknowledged(), 0u);
    EXPECT_LT(link.Unacknowledged(), c.bytes);
  }
}

// Stopped while its bytes wait in the buffers (the write, or the wait for the printer's
// acknowledgement), a job resets its connection: the printer then reads what had reached
// it and a reset, never the rest of the job and a clean end of stream.
TEST(PosixTcpLink, AStopResetsTheConnectionInsteadOfHandingOverTheRest) {
  const struct {
    const char* step;
    std::size_t bytes;  // more than the buffers hold: the write stalls; else the drain waits
  } cases[] = {{"write", std::size_t{32} << 20}, {"drain", 12000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    test::LoopbackSocket printer("127.0.0.1", 1, 4096);
    ASSERT_TRUE(printer.Ok());
    std::atomic<bool> stop{false};
    PosixTcpLink link(kUnansweredLimit);
    link.SetStopRequest([&stop] { return stop.load(); });
    ASSERT_TRUE(link.Connect(TcpAddress{"127.0.0.1", printer.Port()}, {})) << link.LastErrorText();
    const int connection = accept(printer.Fd(), nullptr, nullptr);
    ASSERT_GE(connection, 0);

    const std::vector<std::uint8_t> job(c.bytes, 0x5a);
    std::thread stopper([&stop] {
      std::this_thread::sleep_for(300ms);
      stop = true;
    });
    const bool ended = link.Write(job.data(), job.size()) && link.Finish();
    stopper.join();
    link.Close();
    EXPECT_FALSE(ended);
    EXPECT_NE(link.LastErrorText().find("stopped on request"), std::string::npos) << link.LastErrorText();

    std::size_t received = 0;
    char buffer[65536];
    ssize_t got = 0;
    while ((got = recv(connection, buffer, sizeof buffer, 0)) > 0) received += static_cast<std::size_t>(got);
    const int error = errno;
    close(connection);
    EXPECT_EQ(got, -1);
    EXPECT_EQ(error, ECONNRESET);
    EXPECT_LT(received, link.LastWriteAccepted());
  }
}

}  // namespace
}  // namespace zelt
