// zelt-dl and the virtual printer with network printers (tcp://HOST[:PORT]) on the
// loopback address: the exact streams and their connections, every way a connection
// fails, and the time-outs that keep a job from hanging.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/printer_sim_process.h"
#include "e2e/zelt_dl_fixture.h"
#include "support/loopback_printer.h"

namespace zelt::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

const fs::path kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";  // fonts-dejavu-core

bool Ipv6LoopbackWorks() {
  LoopbackSocket probe("::1", 1);
  return probe.Ok();
}

// The port a virtual printer started with --listen HOST:0 was given.
std::string ListeningDevice(SimProcess& sim, const std::string& host) {
  if (!sim.WaitFor(true, "listening on ")) return {};
  std::smatch match;
  if (!sim.WaitFor(true, "\n") || !std::regex_search(sim.err, match, std::regex("listening on (\\S+)"))) {
    return {};
  }
  (void)host;
  return "tcp://" + match[1].str();
}

class NetworkPrinterTest : public ZeltDlTest {
 protected:
  // Runs zelt-dl and says how long it took.
  ChildResult Timed(std::vector<std::string> args, std::chrono::milliseconds& took) {
    const auto start = SteadyClock::now();
    ChildResult result = Run(std::move(args));
    took = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
    return result;
  }

  // How long a run that waits for nothing may take on this machine now (start-up under
  // the sanitizers, a loaded machine), with room to spare: a job that honours a time-out
  // of `timeout` ends well within this, one that ignores it (the defaults are 10 s to
  // connect, 60 s for a stall and 30 s to drain; the system's own connect time-out is
  // minutes) does not.
  std::chrono::milliseconds Within(std::chrono::milliseconds timeout) {
    std::chrono::milliseconds took{};
    Timed({"crc-test"}, took);
    return 2 * took + timeout + 4s;
  }

  // The same job on COM1's pseudo-terminal: the stream a network printer must get too.
  std::string OnSerialLine(std::vector<std::string> job, std::size_t expected) {
    std::string arrived;
    ChildRun run;
    run.args = {"--port", "COM1"};
    run.args.insert(run.args.end(), job.begin(), job.end());
    run.whileRunning = [this, expected, &arrived](pid_t) {
      const Bytes got = printer_.Read(expected, 20s);
      arrived.assign(got.begin(), got.end());
    };
    const ChildResult result = Run(std::move(run));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const Bytes surplus = Arrived(0);
    arrived.append(surplus.begin(), surplus.end());
    return arrived;
  }
};

// Every job goes out byte for byte as on a serial line. Jobs that open the port twice
// (font, font table, raw file) put their header (none for a raw file) on the first
// connection and the file on the second, which opens only after the first has ended.
TEST_F(NetworkPrinterTest, EveryJobArrivesExactlyOnItsConnections) {
  RecordingPrinter printer;
  ASSERT_TRUE(printer.Ok());
  ASSERT_TRUE(fs::exists(kFont)) << "install fonts-dejavu-core";
  const std::string firmware = Pattern(70000);
  const std::string table = Pattern(1300);
  const std::string raw = Pattern(300000);
  const std::string font = ReadFile(kFont);
  const struct {
    std::vector<std::string> job;
    std::string secondConnection;  // empty: the job uses one connection
  } cases[] = {
      {{"init"}, {}},
      {{"change-mode"}, {}},
      {{"send", "^XA", "^XZ"}, {}},
      {{"read", "start"}, {}},
      {{"radio", "--channel", "49", "--password", "4321"}, {}},
      {{"firmware", File("image.bin", firmware)}, {}},
      {{"dl-firmware", File("dl.bin", Pattern(5000))}, {}},
      {{"table", File("codes.tbl", table), "--slot", "TC"}, table},
      {{"raw", File("labels.prn", raw)}, raw},
      {{"font", File("mono.ttf", font), "--slot", "TD"}, font},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.job));
    printer.Clear();
    std::vector<std::string> args = {"--port", "COM1", "--device", printer.Device(), "--quiet"};
    args.insert(args.end(), c.job.begin(), c.job.end());
    const ChildResult result = Run(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;

    const std::size_t connections = c.secondConnection.empty() ? 1 : 2;
    const std::vector<std::string> streams = printer.Streams(connections, 10s);
    ASSERT_EQ(streams.size(), connections);
    std::string whole;
    for (const std::string& stream : streams) whole += stream;
    EXPECT_TRUE(whole == OnSerialLine(c.job, whole.size())) << "the stream differs from the serial line's";
    if (connections == 2) {
      EXPECT_TRUE(streams[1] == c.secondConnection) << streams[1].size() << " bytes on the second connection";
      EXPECT_EQ(printer.Events(), (std::vector<std::string>{"open 1", "end 1", "open 2", "end 2"}));
    } else {
      EXPECT_FALSE(whole.empty());
    }
  }
}

// The entry keeps its treatment wherever the device comes from: the settings file,
// ZELT_PORT_<ENTRY>, --device; the settings' time-outs hold unless the command line
// gives its own.
TEST_F(NetworkPrinterTest, TheDeviceComesFromSettingsEnvironmentOrCommandLine) {
  RecordingPrinter printer;
  ASSERT_TRUE(printer.Ok());
  std::ofstream(folder_ / "settings.ini")
      << "[ports]\nLPT1 = " << printer.Device() << "\nCOM3 = " << printer.Device()
      << "\n[network]\nconnect_timeout = 2\n";
  env_["ZELT_PORT_USB"] = printer.Device();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--port", "lpt1", "init"}, {"--port", "COM3", "init"}, {"init"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    printer.Clear();
    const ChildResult result = Run(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const auto streams = printer.Streams(1, 10s);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0], "^default\r\n");
  }

  std::ofstream(folder_ / "settings.ini") << "[ports]\nCOM1 = tcp://[::1\n";
  const ChildResult malformed = Run({"--port", "COM1", "init"});
  EXPECT_EQ(malformed.exitCode, 1);
  EXPECT_TRUE(Contains(malformed.err,
                       "settings.ini:2: [ports] COM1: tcp://[::1: an IPv6 address needs its closing ']'"))
      << malformed.err;

  const ChildResult badTimeout = Run({"--stall-timeout", "0", "init"});
  EXPECT_EQ(badTimeout.exitCode, 2) << badTimeout.err;
}

// Each failure to connect says what happened and what to do, within its time-out.
TEST_F(NetworkPrinterTest, ConnectFailuresSayWhatHappenedWithinTheirTimeOut) {
  std::string refusedDevice;
  {
    LoopbackSocket closed("127.0.0.1", 1);
    ASSERT_TRUE(closed.Ok());
    refusedDevice = closed.Device();
  }  // nobody listens there any more
  SilentPrinter silent;
  ASSERT_TRUE(silent.Ok());
  const struct {
    std::string device;
    std::string says;
  } cases[] = {
      {refusedDevice, ": the printer refused the connection (127.0.0.1:"},
      {silent.Device(), ": no answer in 1 s (127.0.0.1:"},
      {"tcp://printer.invalid", ": the name printer.invalid does not resolve"},
      {"tcp://printer.invalid:9100", "check the printer's name, or give its IP address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    const auto bound = Within(1s);
    std::chrono::milliseconds took{};
    const ChildResult result =
        Timed({"--port", "COM2", "--device", c.device, "--connect-timeout", "1", "init"}, took);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err.rfind("Open port failed: COM2 (" + c.device + ")", 0), 0u) << result.err;
    EXPECT_TRUE(Contains(result.err, c.says)) << result.err;
    EXPECT_LT(took, bound);
  }
  std::chrono::milliseconds took{};
  const ChildResult refused = Timed({"--device", refusedDevice, "change-mode"}, took);
  EXPECT_TRUE(
      Contains(refused.err, "Connection refused); it may be busy with another job, or the port is wrong"))
      << refused.err;
  EXPECT_EQ(refused.err.rfind("Can't open port: ", 0), 0u) << refused.err;
}

// A printer that goes away mid-job, or stops reading, fails the job with what went
// out; nothing hangs past the time-outs.
TEST_F(NetworkPrinterTest, APrinterThatClosesOrStopsReadingFailsTheJobInTime) {
  const std::string file = File("big.prn", Pattern(32 << 20));
  {
    RecordingPrinter closing("127.0.0.1", {.closeAfter = 256 << 10});
    const auto bound = Within(0s);
    std::chrono::milliseconds took{};
    const ChildResult result = Timed({"--device", closing.Device(), "raw", file}, took);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(
        Contains(result.err, "Write to port failed: USB (" + closing.Device() + "): write failed after "))
        << result.err;
    EXPECT_TRUE(Contains(result.err, "the printer closed or lost the connection")) << result.err;
    EXPECT_TRUE(Contains(result.err, " of 33554432 bytes of the file went out)")) << result.err;
    EXPECT_LT(took, bound);
  }
  {
    RecordingPrinter stalled("127.0.0.1", {.reads = false, .receiveBuffer = 4096});
    const auto bound = Within(1s);
    std::chrono::milliseconds took{};
    const ChildResult result =
        Timed({"--device", stalled.Device(), "--stall-timeout", "1", "raw", file}, took);
    EXPECT_EQ(result.exitCode, 1);
    // It still answers the system's probes: no cable to blame.
    EXPECT_TRUE(Contains(result.err,
                         "the printer stopped taking data: nothing went out for 1 s while it "
                         "still answers (out of paper, cover open"))
        << result.err;
    EXPECT_LT(took, bound);
  }
  {
    // Small enough for the sender's buffers: every write succeeds, but the printer never
    // acknowledges the rest, so the job is not done.
    RecordingPrinter stalled("127.0.0.1", {.reads = false, .receiveBuffer = 4096});
    const auto bound = Within(1s);
    std::chrono::milliseconds took{};
    const ChildResult result = Timed(
        {"--device", stalled.Device(), "--drain-timeout", "1", "raw", File("small.prn", Pattern(12000))},
        took);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(
        std::regex_search(result.err, std::regex("the printer did not acknowledge the last [0-9]+ "
                                                 "bytes within 1 s .*; it still answers but takes no data")))
        << result.err;
    // What it acknowledged is what fitted its buffers, not the whole file.
    EXPECT_TRUE(
        std::regex_search(result.err, std::regex("\\(([0-9]+) of 12000 bytes of the file went out\\)")))
        << result.err;
    EXPECT_FALSE(Contains(result.err, "(12000 of 12000 bytes")) << result.err;
    EXPECT_LT(took, bound);
  }
}

// A printer that read part of the job and closed is told what it acknowledged (the bytes
// it read and at most what its receive buffer held besides), not what the system took:
// in the message and in the progress's last `sent`, whether the job failed while
// writing or while waiting for the last acknowledgements.
TEST_F(NetworkPrinterTest, APrinterThatClosesIsToldWhatItAcknowledged) {
  constexpr int kReceiveBuffer = 4096;  // Linux doubles it
  constexpr std::size_t kReads = 20000;
  for (const std::size_t size : {std::size_t{64} << 10, std::size_t{8} << 20}) {
    SCOPED_TRACE(size);
    RecordingPrinter printer("127.0.0.1", {.closeAfter = kReads, .receiveBuffer = kReceiveBuffer});
    ASSERT_TRUE(printer.Ok());
    const ChildResult result =
        Run({"--device", printer.Device(), "--progress", "json", "raw", File("job.prn", Pattern(size))});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const auto streams = printer.Streams(2, 10s);
    ASSERT_EQ(streams.size(), 2u);
    const std::size_t read = streams[1].size();
    ASSERT_GE(read, kReads);

    std::smatch match;
    ASSERT_TRUE(std::regex_search(
        result.err, match,
        std::regex("\\(([0-9]+) of " + std::to_string(size) + " bytes of the file went out\\)")))
        << result.err;
    const std::size_t told = std::stoul(match[1].str());
    EXPECT_GE(told + 1, read) << result.err;  // less our end of stream, where it was sent
    EXPECT_LE(told, read + 2 * kReceiveBuffer) << result.err;

    const std::regex sent("\"sent\":([0-9]+)");
    std::string lastSent;
    for (auto m = std::sregex_iterator(result.err.begin(), result.err.end(), sent);
         m != std::sregex_iterator(); ++m) {
      lastSent = (*m)[1].str();
    }
    EXPECT_EQ(lastSent, match[1].str()) << result.err;
  }
}

// In a line the BYTES column and the summary's `bytes` are the same count: what the
// printer acknowledged, not what the system took.
TEST_F(NetworkPrinterTest, ALineCountsWhatAPrinterThatClosesAcknowledged) {
  constexpr int kReceiveBuffer = 4096;  // Linux doubles it
  constexpr std::size_t kSize = std::size_t{8} << 20;
  RecordingPrinter printer("127.0.0.1", {.closeAfter = 20000, .receiveBuffer = kReceiveBuffer});
  ASSERT_TRUE(printer.Ok());
  const std::string printers = File("bench.txt", "a USB " + printer.Device() + "\n");
  const ChildResult result =
      Run({"--printers", printers, "--progress", "json", "raw", File("job.prn", Pattern(kSize))});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  const auto streams = printer.Streams(2, 10s);
  ASSERT_EQ(streams.size(), 2u);
  const std::size_t read = streams[0].size() + streams[1].size();

  std::smatch match;
  const std::string all = result.out + result.err;
  ASSERT_TRUE(std::regex_search(all, match, std::regex("\\{\"summary\":.*\"bytes\":([0-9]+)"))) << all;
  const std::size_t counted = std::stoul(match[1].str());
  EXPECT_GE(counted + 1, read) << all;
  EXPECT_LE(counted, read + 2 * kReceiveBuffer) << all;
}

// Ctrl-C or SIGTERM while a printer does not answer the connection ends the run at once,
// not when the connect time-out runs out; alone and in a line.
TEST_F(NetworkPrinterTest, AStopEndsAConnectThatGetsNoAnswer) {
  SilentPrinter silent;
  ASSERT_TRUE(silent.Ok());
  const std::string printers = File("bench.txt", "a USB " + silent.Device() + "\n");
  const std::string job = File("job.prn", Pattern(1000));
  const struct {
    std::vector<std::string> args;
    int signal;
  } cases[] = {
      {{"--device", silent.Device(), "--connect-timeout", "60", "raw", job}, SIGINT},
      {{"--device", silent.Device(), "--connect-timeout", "60", "raw", job}, SIGTERM},
      {{"--printers", printers, "--connect-timeout", "60", "raw", job}, SIGINT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " signal " + std::to_string(c.signal));
    // The signal comes once the run is surely connecting (past its start-up on this
    // machine now); the connect time-out is a minute.
    std::chrono::milliseconds startUp{};
    Timed({"crc-test"}, startUp);
    const auto bound = Within(0s);
    SteadyClock::time_point signalled{};
    ChildRun run;
    run.args = c.args;
    run.timeout = 90s;
    run.whileRunning = [&](pid_t pid) {
      std::this_thread::sleep_for(2 * startUp + 1s);
      signalled = SteadyClock::now();
      kill(pid, c.signal);
    };
    const ChildResult result = Run(std::move(run));
    const auto afterSignal = SteadyClock::now() - signalled;
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_TRUE(Contains(result.err + result.out, "Interrupted")) << result.err << result.out;
    EXPECT_LT(afterSignal, bound);
  }
}

// A job on a printer that stopped reading holds its printer against other runs (however
// the address is written) and ends at once on SIGTERM, not after the stall time-out.
TEST_F(NetworkPrinterTest, AStalledJobHoldsItsPrinterAndEndsOnSigterm) {
  const std::string file = File("big.prn", Pattern(32 << 20));
  RecordingPrinter stalled("127.0.0.1", {.reads = false, .receiveBuffer = 4096});
  std::string other;
  SteadyClock::time_point signalled{};
  ChildRun run;
  run.args = {"--device", stalled.Device(), "raw", file};
  run.whileRunning = [&](pid_t pid) {
    std::this_thread::sleep_for(1500ms);
    std::string device = stalled.Device();
    for (std::size_t i = 0; i < 6; ++i) device[i] = static_cast<char>(std::toupper(device[i]));
    other = Run({"--device", device + "/", "init"}).err;
    signalled = SteadyClock::now();
    kill(pid, SIGTERM);
  };
  const ChildResult result = Run(std::move(run));
  const auto afterSignal = SteadyClock::now() - signalled;
  EXPECT_TRUE(Contains(other, "is in use by another program")) << other;
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(Contains(result.err, "Interrupted")) << result.err;
  EXPECT_LT(afterSignal, Within(0s));  // the default stall time-out is a minute
}

// The virtual printer as a network printer, on IPv4 and IPv6 loopback: it decodes the
// jobs, including one whose header and body came on two connections.
TEST_F(NetworkPrinterTest, TheVirtualPrinterListensAndVerifiesJobs) {
  std::vector<std::string> hosts = {"127.0.0.1"};
  if (Ipv6LoopbackWorks()) hosts.push_back("::1");
  for (const std::string& host : hosts) {
    SCOPED_TRACE(host);
    const std::string listen = host.find(':') != std::string::npos ? "[" + host + "]:0" : host + ":0";
    SimProcess sim({"--listen", listen, "--json", "--idle-ms", "300"});
    const std::string device = ListeningDevice(sim, host);
    ASSERT_FALSE(device.empty()) << sim.err;

    const ChildResult firmware = Run({"--device", device, "firmware", File("fw.bin", Pattern(70000))});
    EXPECT_EQ(firmware.exitCode, 0) << firmware.err;
    EXPECT_EQ(firmware.out.rfind("70000 Bytes  CRC=", 0), 0u) << firmware.out;
    const ChildResult table = Run({"--device", device, "table", File("t1.tbl", Pattern(900)), "--slot", "B"});
    EXPECT_EQ(table.exitCode, 0) << table.err;

    EXPECT_TRUE(sim.WaitFor(true, "connection 3 closed after 900 bytes")) << sim.err;
    kill(sim.Pid(), SIGTERM);
    EXPECT_EQ(sim.Wait(10s), 0);
    EXPECT_TRUE(Contains(sim.out, "\"kind\":\"firmware\"")) << sim.out;
    EXPECT_TRUE(Contains(sim.out, "\"crc_ok\":true")) << sim.out;
    EXPECT_TRUE(Contains(sim.out, "\"trailer_ok\":true")) << sim.out;
    EXPECT_TRUE(Contains(sim.out, "\"kind\":\"font_table\"")) << sim.out;
    EXPECT_TRUE(Contains(sim.err, "connection 1 closed after 70189 bytes")) << sim.err;
  }
}

// zelt-dl ports tells whether each network printer answers now.
TEST_F(NetworkPrinterTest, PortsTellsWhetherANetworkPrinterAnswers) {
  RecordingPrinter printer;
  std::string refusedDevice;
  {
    LoopbackSocket closed("127.0.0.1", 1);
    refusedDevice = closed.Device();
  }
  std::ofstream(folder_ / "settings.ini")
      << "[ports]\nCOM4 = " << printer.Device() << "\nCOM5 = " << refusedDevice << "\n";
  const ChildResult result = Run({"ports"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(
      std::regex_search(result.out, std::regex("COM4 +" + printer.Device() + " +answers at 127\\.0\\.0\\.1:" +
                                               std::to_string(printer.Port()) + " +settings ")))
      << result.out;
  EXPECT_TRUE(std::regex_search(result.out, std::regex("COM5 +" + refusedDevice + " +no answer +settings ")))
      << result.out;
  EXPECT_TRUE(Contains(result.out, "COM5 (" + refusedDevice + "): the printer refused the connection"))
      << result.out;
  const auto streams = printer.Streams(1, 5s);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0], "") << "the probe sends nothing";
}

}  // namespace
}  // namespace zelt::test
