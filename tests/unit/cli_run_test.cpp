#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli_app.h"
#include "fake_os_port.h"

namespace zelt::cli {
namespace {

using namespace std::chrono_literals;
using test::FakeDevice;
using test::FakeOsPort;
using test::ScriptedClock;

// zelt-dl run in-process over a fake device; keeps the settings the OS layer was given.
struct CliRun {
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "zelt-dl");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    const CliSystem system{
        {in, out, err, false},
        clock,
        [this](const Settings& settings) {
          osSettings = settings;
          return std::make_unique<FakeOsPort>(device);
        },
        [this] {
          if (!settingsError.empty()) throw SettingsError(settingsError);
          return Settings{};
        },
    };
    return RunCli(static_cast<int>(argv.size()), argv.data(), system);
  }

  FakeDevice device;
  ScriptedClock clock;
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  Settings osSettings;
  std::string settingsError;
};

TEST(CliRunTest, PortEntryChoosesThePortCode) {
  const struct {
    std::vector<std::string> args;
    std::string opened;
  } cases[] = {
      {{"init"}, FakeDevice{}.usbPath},
      {{"--port", "lpt1", "init"}, "LPT1"},
      {{"--port", "Com8", "init"}, "COM8"},
      {{"--port", "COM3 115200", "init"}, "COM3"},
      {{"init", "--port", "COM2"}, "COM2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    CliRun run;
    EXPECT_EQ(run.Run(c.args), 0) << run.err.str();
    EXPECT_EQ(run.device.opened, std::vector<std::string>{c.opened});
  }
}

TEST(CliRunTest, DeviceGoesToTheSettingsOfTheChosenEntry) {
  CliRun com;
  EXPECT_EQ(com.Run({"--port", "com3", "--device", "/dev/ttyUSB0", "init"}), 0);
  EXPECT_EQ(com.osSettings.runDevices, (std::map<std::string, std::string>{{"COM3", "/dev/ttyUSB0"}}));
  EXPECT_EQ(com.device.opened, std::vector<std::string>{"COM3"});

  CliRun usb;
  EXPECT_EQ(usb.Run({"--device", "/dev/usb/lp3", "init"}), 0);
  EXPECT_EQ(usb.osSettings.runDevices, (std::map<std::string, std::string>{{"USB", "/dev/usb/lp3"}}));
}

TEST(CliRunTest, JobFailuresExitWithOne) {
  CliRun refused;  // the serial port refuses its line settings
  refused.device.acceptsLineSettings = false;
  EXPECT_EQ(refused.Run({"--port", "COM2", "init"}), 1);
  EXPECT_EQ(refused.err.str().rfind("Set port state fault because ", 0), 0u) << refused.err.str();
  EXPECT_NE(refused.err.str().find("Baudrate=115200;Parity=0;Data length=8;Stop bits=0\n"),
            std::string::npos);

  CliRun badSettings;
  badSettings.settingsError = "settings.ini line 3: [usb] vendor1: not four hex digits";
  EXPECT_EQ(badSettings.Run({"init"}), 1);
  EXPECT_EQ(badSettings.err.str(), badSettings.settingsError + "\n");
  EXPECT_TRUE(badSettings.device.opened.empty());

  CliRun failingWrite;
  failingWrite.device.failWriteNumber = 1;
  EXPECT_EQ(failingWrite.Run({"--port", "LPT1", "send", "a", "b", "c"}), 1);
  EXPECT_EQ(failingWrite.device.writes.size(), 1u);
}

TEST(CliRunTest, QuietDropsNoticesButNotFailures) {
  CliRun talkative;  // a USB path without "USB" at its device part: "USB not ready"
  talkative.device.usbPath = "\\\\?\\hid#vid_2d84";
  EXPECT_EQ(talkative.Run({"init"}), 0);
  EXPECT_EQ(talkative.err.str(), "USB not ready\n");

  CliRun quiet;
  quiet.device.usbPath = talkative.device.usbPath;
  EXPECT_EQ(quiet.Run({"--quiet", "init"}), 0);
  EXPECT_EQ(quiet.err.str(), "");

  CliRun quietFailure;
  quietFailure.device.opens = false;
  EXPECT_EQ(quietFailure.Run({"-q", "change-mode"}), 1);
  EXPECT_EQ(quietFailure.err.str(), "Can't open port: The parameter is incorrect.\n");
}

TEST(CliRunTest, CtsTimeoutBoundsTheWaitWithoutATerminal) {
  CliRun run;
  run.device.clearToSend = false;
  EXPECT_EQ(run.Run({"--port", "COM1", "--cts-timeout", "3", "read", "stop"}), 1);
  // the questions come every 2 s from the 2nd second; the one at 6 s is past 3 s
  EXPECT_EQ(run.clock.slept(), 6s);
  EXPECT_NE(run.err.str().find("stayed off for more than 3 s"), std::string::npos) << run.err.str();
  EXPECT_TRUE(run.device.writes.empty());
}

}  // namespace
}  // namespace zelt::cli
