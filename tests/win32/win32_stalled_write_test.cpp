// A printer that stopped taking data (paper out, cover open) blocks a write for ever.
// A named pipe that nobody reads stands in for it: a stop request must end the write
// within a second and leave the port closed, with the count of what went out right.

#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/app/cli_app.h"
#include "port/system_os_port.h"
#include "port/tcom.h"
#include "port/win32/win32_os_port.h"
#include "support/fake_os_port.h"
#include "support/temp_file.h"
#include "util/interruption.h"

namespace zelt {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// The device side of the pipe, with a buffer far smaller than one write. Duplex, as the
// link opens a device for reading too.
class StalledPrinter {
 public:
  StalledPrinter()
      : name_("\\\\.\\pipe\\zelt-stalled-" + std::to_string(GetCurrentProcessId()) + "-" +
              std::to_string(next_++)),
        pipe_(CreateNamedPipeA(name_.c_str(), PIPE_ACCESS_DUPLEX,
                               PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr)) {}
  ~StalledPrinter() {
    if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
  }
  StalledPrinter(const StalledPrinter&) = delete;
  StalledPrinter& operator=(const StalledPrinter&) = delete;

  bool Ready() const { return pipe_ != INVALID_HANDLE_VALUE; }
  const std::string& Name() const { return name_; }

  // Up to `most` bytes, as they come; all the printer got once the writer has closed.
  std::vector<std::uint8_t> Read(std::size_t most) const {
    std::vector<std::uint8_t> received;
    std::vector<std::uint8_t> buffer(65536);
    DWORD got = 0;
    while (received.size() < most &&
           ReadFile(pipe_, buffer.data(), static_cast<DWORD>(std::min(buffer.size(), most - received.size())),
                    &got, nullptr) &&
           got > 0) {
      received.insert(received.end(), buffer.begin(), buffer.begin() + got);
    }
    return received;
  }
  std::vector<std::uint8_t> Received() const { return Read(SIZE_MAX); }

 private:
  static inline int next_ = 0;
  std::string name_;
  HANDLE pipe_;
};

// Asks for a stop after `delay` and notes when it did.
class Operator {
 public:
  explicit Operator(std::chrono::milliseconds delay)
      : thread_([this, delay] {
          std::this_thread::sleep_for(delay);
          stoppedAt_ = Steady::now();
          stop_ = true;
        }) {}
  ~Operator() { thread_.join(); }
  Operator(const Operator&) = delete;
  Operator& operator=(const Operator&) = delete;

  std::function<bool()> Request() {
    return [this] { return stop_.load(); };
  }
  // How long after the stop request `when` was; negative when it came before.
  Steady::duration After(Steady::time_point when) {
    thread_.join();
    thread_ = std::thread([] {});
    return when - stoppedAt_;
  }

 private:
  std::atomic<bool> stop_{false};
  Steady::time_point stoppedAt_;
  std::thread thread_;
};

TEST(Win32StalledWrite, AStopRequestEndsTheWriteAndTheCountIsWhatThePrinterGot) {
  StalledPrinter printer;
  ASSERT_TRUE(printer.Ready());
  const std::vector<std::uint8_t> bytes = test::PatternBytes(1 << 20);
  Operator stopper(300ms);
  Win32OsPort port(Settings{});
  port.SetStopRequest(stopper.Request());
  port.Target(printer.Name());
  ASSERT_TRUE(port.Open(true)) << port.LastErrorText();
  constexpr std::size_t kTaken = 3000;  // fits the pipe's buffer: done at once
  ASSERT_TRUE(port.Write(bytes.data(), kTaken)) << port.LastErrorText();

  EXPECT_FALSE(port.Write(bytes.data() + kTaken, bytes.size() - kTaken));
  const Steady::duration afterStop = stopper.After(Steady::now());
  EXPECT_GE(afterStop, 0ms);  // the write waited for the printer until then
  EXPECT_LT(afterStop, 1s);
  const std::size_t accepted = port.LastWriteAccepted();
  EXPECT_LT(accepted, bytes.size());
  EXPECT_EQ(port.LastErrorText(), "the write was stopped after " + std::to_string(accepted) + " of " +
                                      std::to_string(bytes.size() - kTaken) + " bytes\r\n");
  // The close drops what the printer never took instead of waiting for it.
  const Steady::time_point closing = Steady::now();
  port.Close();
  EXPECT_LT(Steady::now() - closing, 1s);
  EXPECT_FALSE(port.IsOpen());

  const std::vector<std::uint8_t> received = printer.Received();
  EXPECT_EQ(received.size(), kTaken + accepted);
  EXPECT_TRUE(std::equal(received.begin(), received.end(), bytes.begin()));
}

// Without a stop the same write waits for the printer, and gets there once it reads.
TEST(Win32StalledWrite, WithoutAStopTheWriteWaitsUntilThePrinterTakesEveryByte) {
  StalledPrinter printer;
  ASSERT_TRUE(printer.Ready());
  const std::vector<std::uint8_t> bytes = test::PatternBytes(200000);
  Win32OsPort port(Settings{});
  port.SetStopRequest([] { return false; });
  port.Target(printer.Name());
  ASSERT_TRUE(port.Open(true)) << port.LastErrorText();
  std::vector<std::uint8_t> received;
  std::thread reader([&] {
    std::this_thread::sleep_for(300ms);  // the write is blocked by now
    received = printer.Read(bytes.size());
  });
  EXPECT_TRUE(port.Write(bytes.data(), bytes.size())) << port.LastErrorText();
  EXPECT_EQ(port.LastWriteAccepted(), bytes.size());
  reader.join();
  port.Close();
  EXPECT_EQ(received, bytes);
}

// Every byte went into the driver's buffer and then the printer stopped: the close
// waits for it to take them, until the stop comes; what was written stays written.
TEST(Win32StalledWrite, AStopRequestEndsTheCloseThatWaitsForThePrinter) {
  StalledPrinter printer;
  ASSERT_TRUE(printer.Ready());
  const std::vector<std::uint8_t> bytes = test::PatternBytes(3000);  // fits the buffer
  Win32OsPort port(Settings{});
  Operator stopper(300ms);
  port.SetStopRequest(stopper.Request());
  port.Target(printer.Name());
  ASSERT_TRUE(port.Open(true)) << port.LastErrorText();
  ASSERT_TRUE(port.Write(bytes.data(), bytes.size())) << port.LastErrorText();

  port.Close();
  const Steady::duration afterStop = stopper.After(Steady::now());
  EXPECT_GE(afterStop, 0ms);  // it did wait for the printer
  EXPECT_LT(afterStop, 1s);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(printer.Received(), bytes);
}

// The link on the real layer: the job's write ends as stopped (not as a fault), with
// the port closed.
TEST(Win32StalledWrite, TheLinkEndsAStoppedWriteAsInterruptedWithThePortClosed) {
  StalledPrinter printer;
  ASSERT_TRUE(printer.Ready());
  Settings settings;
  settings.portDevices["LPT1"] = printer.Name();
  test::ScriptedClock clock;
  test::ScriptedPrompts prompts;
  Operator stopper(300ms);
  LinkContext context;
  context.makeOsPort = [&] { return MakeSystemOsPort(settings); };
  context.prompts = &prompts;
  context.clock = &clock;
  context.stopRequested = stopper.Request();
  const std::vector<std::uint8_t> bytes = test::PatternBytes(1 << 20);

  // Block after block as a download writes them, until the printer's buffer is full.
  constexpr std::size_t kBlock = 512;
  TCom link(context);
  ASSERT_TRUE(link.Open(kPortLpt1, 100)) << link.LastErrorText();
  std::size_t sent = 0;
  EXPECT_THROW(
      for (; sent < bytes.size();
           sent += kBlock) { ASSERT_TRUE(link.Write(bytes.data() + sent, kBlock)) << link.LastErrorText(); },
      Interrupted);
  EXPECT_LT(stopper.After(Steady::now()), 1s);
  const std::size_t wentOut = sent + link.LastWriteAccepted();
  EXPECT_GT(wentOut, 0u);
  EXPECT_LT(wentOut, bytes.size());
  const Steady::time_point closing = Steady::now();
  EXPECT_TRUE(link.Close());
  EXPECT_LT(Steady::now() - closing, 1s);
  const std::vector<std::uint8_t> received = printer.Received();
  EXPECT_EQ(received.size(), wentOut);
  EXPECT_TRUE(std::equal(received.begin(), received.end(), bytes.begin()));
}

// zelt-dl as the operator runs it: Ctrl-C during a download to a printer that stopped
// taking data ends the program within a second, the port closed.
TEST(Win32StalledWrite, CtrlCEndsADownloadThatThePrinterStoppedTaking) {
  StalledPrinter printer;
  ASSERT_TRUE(printer.Ready());
  const std::size_t size = 1 << 20;
  const test::TempFile image(test::PatternBytes(size));
  Operator ctrlC(500ms);
  SystemClock clock;
  std::istringstream in;
  std::ostringstream out, err;
  const cli::CliSystem system{
      {in, out, err, false, false},
      clock,
      [](const Settings& settings) { return MakeSystemOsPort(settings); },
      [] { return Settings{}; },
      {[] {}, ctrlC.Request()},
  };
  const std::string imagePath = image.Path();
  const char* argv[] = {"zelt-dl",  "--port",         "LPT1", "--device", printer.Name().c_str(),
                        "firmware", imagePath.c_str()};
  const int status = cli::RunCli(7, argv, system);
  EXPECT_LT(ctrlC.After(Steady::now()), 1s);
  EXPECT_EQ(status, 1) << err.str();
  EXPECT_NE(err.str().find("Interrupted: the download stopped part-way; the port is closed"),
            std::string::npos)
      << err.str();
  const std::size_t received = printer.Received().size();  // all of it: the port is closed
  EXPECT_GT(received, 0u);
  EXPECT_LT(received, size);
}

}  // namespace
}  // namespace zelt
