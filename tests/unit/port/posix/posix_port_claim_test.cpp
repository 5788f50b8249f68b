#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "port/forwarding_os_port.h"
#include "port/system_os_port.h"
#include "support/fake_os_port.h"
#include "support/recording_transfer_host.h"
#include "support/scoped_env.h"
#include "support/temp_file.h"
#include "transfer/font_jobs.h"

namespace zelt {
namespace {

using namespace std::chrono_literals;

// The system's OS layer with a longer pause after each close, so a program waiting for
// the port has all the time it needs to get in between two opens of one job.
class SlowClosingOsPort final : public ForwardingOsPort {
 public:
  SlowClosingOsPort(std::unique_ptr<OsPort> inner, std::promise<void>* firstOpen)
      : ForwardingOsPort(std::move(inner)), firstOpen_(firstOpen) {}
  bool Open(const std::string& name) override {
    const bool opened = Inner().Open(name);
    if (opened && firstOpen_ != nullptr) std::exchange(firstOpen_, nullptr)->set_value();
    return opened;
  }
  void Close() override {
    const bool wasOpen = Inner().IsOpen();
    Inner().Close();
    if (wasOpen) std::this_thread::sleep_for(300ms);
  }
  // The plain close, so a job's last close waits too.
  bool Finish() override { return OsPort::Finish(); }

 private:
  std::promise<void>* firstOpen_;
};

std::string ReadAvailable(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<std::size_t>(got));
  return bytes;
}

// The font table job on LPT1 (no line settings), pointed at a device of the test's.
class PosixPortClaimTest : public ::testing::Test {
 protected:
  PosixPortClaimTest() {
    ctx.makeOsPort = [this] {
      return std::make_unique<SlowClosingOsPort>(MakeSystemOsPort(settings), firstOpen.get());
    };
    ctx.prompts = &prompts;
    ctx.clock = &clock;
  }

  // Runs the job and returns the stream it should have sent.
  std::string RunTableJob(const std::string& device) {
    settings.portDevices["LPT1"] = device;
    const std::string table = folder.Write("KOR.tbl", std::string(3000, 'T'));
    test::RecordingTransferHost host(ctx, kPortLpt1);
    host.chosenFile = table;
    EXPECT_EQ(DownloadFontTable(host, 0), JobResult::Done) << ::testing::PrintToString(host.plain.events);
    return FontTableHeader('A', "KOR", 3000) + std::string(3000, 'T');
  }

  test::ScopedEnv lpt1_{"ZELT_PORT_LPT1", nullptr};
  test::TempFolder folder;
  Settings settings;
  test::ScriptedClock clock;
  test::ScriptedPrompts prompts;
  LinkContext ctx;
  std::unique_ptr<std::promise<void>> firstOpen;
};

// Another run waits for the port from the job's first open on; it must get the port
// only after the job's last close, not in the pause between header and body.
TEST_F(PosixPortClaimTest, AnotherRunWaitingForThePortGetsItOnlyAfterTheWholeJob) {
  const std::string fifo = (folder.path() / "lp0").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int keepOpen = open(fifo.c_str(), O_WRONLY);  // the reader never sees an end
  ASSERT_GE(keepOpen, 0);

  firstOpen = std::make_unique<std::promise<void>>();
  std::future<void> jobStarted = firstOpen->get_future();
  std::atomic<int> refusals{0};
  std::thread waiting([&] {
    if (jobStarted.wait_for(10s) != std::future_status::ready) return;
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < giveUp) {
      auto port = MakeSystemOsPort(settings);
      if (port->Open("LPT1")) {
        port->Write(reinterpret_cast<const std::uint8_t*>("INTRUDER"), 8);
        return;
      }
      ++refusals;
      std::this_thread::sleep_for(2ms);
    }
  });
  const std::string expected = RunTableJob(fifo);
  waiting.join();

  EXPECT_GT(refusals.load(), 0);
  EXPECT_EQ(ReadAvailable(reader), expected + "INTRUDER");
  close(keepOpen);
  close(reader);
}

// A plain file as the device holds exactly the job's stream: emptied at the first
// open, not at the second, whatever it held before.
TEST_F(PosixPortClaimTest, AFileAsTheDeviceHoldsExactlyTheJobsStream) {
  const std::string capture = folder.Write("stream.bin", std::string(10000, 'x'));
  const std::string expected = RunTableJob(capture);
  std::ifstream file(capture, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), expected);
}

}  // namespace
}  // namespace zelt
