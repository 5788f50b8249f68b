#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/app/cli_app.h"
#include "support/fake_os_port.h"
#include "support/printer_streams.h"
#include "support/temp_file.h"
#include "transfer/firmware_jobs.h"
#include "util/sha256.h"

namespace zelt::cli {
namespace {

using namespace std::chrono_literals;
using test::FakeDevice;
using test::FakeOsPort;
using test::PatternBytes;
using test::ScriptedClock;
using test::TempFile;
using Bytes = std::vector<std::uint8_t>;

// zelt-dl run in-process over a fake device; keeps the settings the OS layer was given.
struct CliRun {
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "zelt-dl");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    const CliSystem system{
        {in, out, err, interactive, errorIsTerminal},
        clock,
        [this](const Settings& settings) {
          osSettings = settings;
          return std::make_unique<FakeOsPort>(device);
        },
        [this] {
          if (!settingsError.empty()) throw SettingsError(settingsError);
          return settings;
        },
        {[this] { ++interruptArmed; }, [this] { return interruptWhen && interruptWhen(); }},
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
  Settings settings;
  bool errorIsTerminal = false;
  bool interactive = false;             // a person answers "Retry again?" from `in`
  std::function<bool()> interruptWhen;  // Ctrl-C "pressed" once this is true
  int interruptArmed = 0;
};

TEST(CliRunTest, PortEntryChoosesThePortCode) {
  const struct {
    std::vector<std::string> args;
    std::string opened;
  } cases[] = {
      {{"init"}, FakeDevice{}.usbPath},     {{"--port", "lpt1", "init"}, "LPT1"},
      {{"--port", "Com8", "init"}, "COM8"}, {{"--port", "COM3 115200", "init"}, "COM3"},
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
  // the questions come every 2 s from the 2nd second of the wait; the one at 4 s is past 3 s
  EXPECT_EQ(run.clock.slept(), 4s);
  EXPECT_NE(run.err.str().find("stayed off for more than 3 s"), std::string::npos) << run.err.str();
  EXPECT_TRUE(run.device.writes.empty());
}

TEST(CliRunTest, FirmwarePrintsItsStatusLineAndTakesChunkSizesUpTo2048) {
  const TempFile image(std::string("123456789"));
  CliRun run;
  EXPECT_EQ(run.Run({"--port", "LPT1", "firmware", image.Path()}), 0) << run.err.str();
  EXPECT_EQ(run.out.str(), "9 Bytes  CRC=374B\n");
  EXPECT_EQ(run.err.str(), "");  // no terminal: no progress bar
  const Bytes bytes = run.device.AllBytes();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), test::printer::FirmwareFrame("123456789"));

  CliRun largest;
  EXPECT_EQ(largest.Run({"--port", "LPT1", "firmware", image.Path(), "--chunk-size", "2048"}), 0);

  const std::vector<std::vector<std::string>> usage = {
      {"firmware"},
      {"firmware", image.Path(), "--chunk-size", "big"},
      {"firmware", image.Path(), "--chunk-size", "64", "--repeat"},
  };
  for (const auto& args : usage) {
    SCOPED_TRACE(::testing::PrintToString(args));
    CliRun wrong;
    EXPECT_EQ(wrong.Run(args), 2);
    EXPECT_TRUE(wrong.device.opened.empty());
  }
}

TEST(CliRunTest, AWriteFailureSaysHowMuchOfTheFileWentOut) {
  const TempFile image(PatternBytes(1300));
  const struct {
    std::string command;
    int failWrite;
    std::size_t accepted;  // of the failing write
    std::string count;
  } cases[] = {
      // the first chunk goes out byte by byte
      {"firmware", 20 + 36 + 2 + 100, 0, "100 of 1300"},
      // the second chunk of 512, of which 30 bytes went out
      {"firmware", 20 + 36 + 2 + 512, 30, "542 of 1300"},
      // raw: the second chunk of 1024 after the reopen
      {"raw", 1, 100, "1124 of 3000"},
  };
  const TempFile larger(PatternBytes(3000));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    CliRun run;
    run.device.failWriteNumber = c.failWrite;
    run.device.acceptedByFailedWrite = c.accepted;
    EXPECT_EQ(run.Run({"-q", "--port", "LPT1", c.command, c.command == "raw" ? larger.Path() : image.Path()}),
              1);
    EXPECT_EQ(run.err.str(), "Write to port failed: The parameter is incorrect. (" + c.count +
                                 " bytes of the file went out)\n");
    EXPECT_EQ(run.out.str(), "");
    EXPECT_FALSE(run.device.isOpen);
  }
}

TEST(CliRunTest, RepeatSendsPassAfterPassUntilThePortNoLongerOpens) {
  const TempFile image(std::string("123456789"));
  CliRun run;
  run.device.opensLeft = 2;
  EXPECT_EQ(run.Run({"--port", "LPT1", "firmware", "--repeat", image.Path()}), 0) << run.err.str();
  EXPECT_EQ(run.out.str(), "9 Bytes\n9 Bytes\n");
  EXPECT_EQ(run.err.str(),
            "Pass 1\nPass 2\nPass 3\nOpen port failed: The parameter is incorrect.\n"
            "2 passes completed; the port no longer opens\n");

  CliRun none;  // not one pass: the job failed
  none.device.opens = false;
  EXPECT_EQ(none.Run({"-q", "--port", "LPT1", "firmware", "--repeat", image.Path()}), 1);
  EXPECT_EQ(none.out.str(), "");
}

TEST(CliRunTest, CtrlCEndsADownloadWithThePortClosedAndSaysHowFarItGot) {
  const TempFile image(PatternBytes(1300));
  const struct {
    std::vector<std::string> args;
    int interruptAfterWrites;  // Ctrl-C once this many writes went out
    int exitCode;
    std::string out;
    std::string message;
  } cases[] = {
      // the pause after pass 1: 20 + 36 + 2 one-byte writes, 20 chunks, 20 tail bytes, 2 + 128
      {{"firmware", "--repeat"},
       20 + 36 + 2 + 20 + 20 + 2 + 128,
       0,
       "1300 Bytes\n",
       "Interrupted after pass 1: 1 pass completed; the port is closed\n"},
      {{"firmware", "--repeat"},
       70,
       1,
       "",
       "Interrupted during pass 1 (cut short): 0 passes completed; the port is closed\n"},
      {{"firmware"}, 600, 1, "", "Interrupted: the download stopped part-way; the port is closed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    CliRun run;
    run.interruptWhen = [&run, &c] {
      return run.device.writes.size() >= static_cast<std::size_t>(c.interruptAfterWrites);
    };
    std::vector<std::string> args = {"-q", "--port", "LPT1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(image.Path());
    EXPECT_EQ(run.Run(args), c.exitCode);
    EXPECT_EQ(run.out.str(), c.out);
    EXPECT_EQ(run.err.str(), c.message);
    EXPECT_EQ(run.interruptArmed, 1);
    EXPECT_FALSE(run.device.isOpen);
    EXPECT_LT(run.device.writes.size(), static_cast<std::size_t>(c.interruptAfterWrites + 64));
  }
}

// The commands without a file end on Ctrl-C as the downloads do: a message, exit 1, the
// port closed; a send still reading its lines from standard input sends nothing.
TEST(CliRunTest, CtrlCEndsTheDirectCommandsWithThePortClosed) {
  const std::vector<std::vector<std::string>> stalled = {
      {"init"}, {"send", "hello"}, {"change-mode"}, {"read", "start"}, {"radio", "--channel", "25"}};
  for (const auto& args : stalled) {
    SCOPED_TRACE(args.front());
    CliRun run;
    run.settings.radioPassword = "1234";
    run.device.failWriteNumber = 0;  // the first write blocks
    run.device.failingWriteStalls = true;
    run.interruptWhen = [&run] { return run.device.stalled; };
    std::vector<std::string> all = {"-q", "--port", "LPT1"};
    all.insert(all.end(), args.begin(), args.end());
    EXPECT_EQ(run.Run(all), 1);
    EXPECT_EQ(run.err.str(), "Interrupted; the port is closed\n");
    EXPECT_GE(run.interruptArmed, 1);
    EXPECT_FALSE(run.device.isOpen);
  }

  CliRun reading;  // Ctrl-C cut the read of standard input short
  reading.in.str("first\nsec");
  reading.interruptWhen = [] { return true; };
  EXPECT_EQ(reading.Run({"-q", "--port", "LPT1", "send"}), 1);
  EXPECT_EQ(reading.err.str(), "Interrupted; nothing was sent\n");
  EXPECT_TRUE(reading.device.opened.empty());
}

// Usage errors name what is wrong and what to write instead; none opens the port.
TEST(CliRunTest, UsageMessagesSayWhatToWrite) {
  const TempFile badPrinters(std::string("left LPT1 tcp://::1:9100\n"));
  const std::string folder = std::filesystem::temp_directory_path().string();
  const struct {
    std::vector<std::string> args;
    std::string message;  // a part of it
  } cases[] = {
      {{"--connect-timeout", "1e9", "init"}, "at most 86400"},
      {{"--stall-timeout", "0x2", "init"}, "decimal number of seconds"},
      {{"--drain-timeout", "inf", "init"}, "at most 86400"},
      {{"--cts-timeout", "0x2", "init"}, "from 0 to 86400"},
      {{"--device", "tcp://::1:9100", "init"}, "tcp://[::1]:9100"},
      {{"--device", "tcp://host:0", "init"}, "'0' is not a TCP port"},
      {{"--device", "tcp://", "init"}, "no printer host given"},
      {{"--printers", folder, "init"}, "is a folder"},
      {{"--printers", badPrinters.Path(), "init"}, badPrinters.Path() + ":1: tcp://::1:9100"},
      {{"--port", "LPT1", "--log-dir", "", "init"}, "--log-dir"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    CliRun run;
    EXPECT_EQ(run.Run(c.args), 2);
    EXPECT_NE(run.err.str().find(c.message), std::string::npos) << run.err.str();
    EXPECT_TRUE(run.device.opened.empty());
  }
  CliRun help;  // the limit is in the help too
  EXPECT_EQ(help.Run({"--help"}), 0);
  EXPECT_NE(help.out.str().find("at most 86400"), std::string::npos);
}

TEST(CliRunTest, DlFirmwareWaitsOutTheCountdownAfterItsStatusLine) {
  const TempFile image(PatternBytes(1300));
  CliRun run;
  EXPECT_EQ(run.Run({"--port", "LPT1", "dl-firmware", image.Path()}), 0) << run.err.str();
  EXPECT_EQ(run.out.str(), "1300 Bytes\n");
  EXPECT_EQ(run.err.str(), "");  // no terminal: the countdown is waited out silently
  EXPECT_EQ(run.clock.slept(), 50ms + 5s);

  CliRun shown;
  shown.errorIsTerminal = true;
  EXPECT_EQ(shown.Run({"--port", "LPT1", "--progress", "none", "dl-firmware", image.Path()}), 0);
  EXPECT_EQ(shown.err.str(),
            "\rCountdown: 5 s \rCountdown: 4 s \rCountdown: 3 s \rCountdown: 2 s \rCountdown: 1 s "
            "\rCountdown: done\n");

  CliRun stopped;  // Ctrl-C in the countdown: the download itself is done
  stopped.interruptWhen = [&stopped] { return stopped.clock.slept() > 2s; };
  EXPECT_EQ(stopped.Run({"-q", "--port", "LPT1", "dl-firmware", image.Path()}), 0);
  EXPECT_EQ(stopped.err.str(), "Countdown interrupted\n");

  // In a recipe, Ctrl-C in the countdown ends the recipe at that step: nothing more opens.
  const TempFile recipe("format = 1\n[[step]]\njob = \"dl-firmware\"\nfile = '" + image.Path() +
                        "'\nsha256 = \"" + Sha256Hex(PatternBytes(1300)) + "\"\n[[step]]\njob = \"init\"\n");
  CliRun inRecipe;
  inRecipe.interruptWhen = [&inRecipe] { return inRecipe.clock.slept() > 2s; };
  EXPECT_EQ(inRecipe.Run({"-q", "--port", "LPT1", "run", recipe.Path()}), 1);
  EXPECT_EQ(inRecipe.device.opened, stopped.device.opened);  // the first step's opens only
  EXPECT_EQ(inRecipe.err.str(), "Countdown interrupted\nThe recipe stopped at step 1/2 dl-firmware\n");
}

TEST(CliRunTest, ProgressBarOnlyOnATerminalAndNotWhenQuiet) {
  const TempFile image(PatternBytes(1300));
  CliRun terminal;
  terminal.errorIsTerminal = true;
  EXPECT_EQ(terminal.Run({"--port", "LPT1", "raw", image.Path()}), 0);
  const std::string err = terminal.err.str();
  EXPECT_EQ(err.rfind("ok\n\r[--------------------]    0%  0 B / 1.3 KiB", 0), 0u) << err;
  EXPECT_NE(err.find("\r[####################]  100%  1.3 KiB / 1.3 KiB"), std::string::npos) << err;
  EXPECT_EQ(err.back(), '\n');
  EXPECT_EQ(terminal.out.str(), "1300 Bytes\n");

  CliRun quiet;
  quiet.errorIsTerminal = true;
  EXPECT_EQ(quiet.Run({"-q", "--port", "LPT1", "raw", image.Path()}), 0);
  EXPECT_EQ(quiet.err.str(), "");
}

TEST(CliRunTest, RadioPasswordComesFromTheOptionOrTheSettingsAndIsNeverPrinted) {
  CliRun fromSettings;
  fromSettings.settings.radioPassword = "4321";
  EXPECT_EQ(fromSettings.Run({"--port", "LPT1", "radio", "--channel", "49"}), 0);
  EXPECT_EQ(fromSettings.device.writes.at(1), (Bytes{'p', 'w', '=', '4', '3', '2', '1', '\r'}));

  CliRun overridden;
  overridden.settings.radioPassword = "4321";
  EXPECT_EQ(overridden.Run({"--port", "LPT1", "radio", "--channel", "0", "--password", "1234"}), 0);
  EXPECT_EQ(overridden.device.writes.at(1), (Bytes{'p', 'w', '=', '1', '2', '3', '4', '\r'}));
  EXPECT_EQ(overridden.device.writes.at(2), (Bytes{'c', 'h', 'a', 'n', '=', '0', '\r'}));

  const struct {
    std::vector<std::string> args;
    std::string settingsPassword;
  } refused[] = {
      {{"radio", "--channel", "25"}, ""},
      {{"radio", "--channel", "25"}, "98765"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    CliRun run;
    run.settings.radioPassword = c.settingsPassword;
    EXPECT_EQ(run.Run(c.args), 1);
    EXPECT_TRUE(run.device.opened.empty());
    EXPECT_NE(run.err.str().find("[radio]"), std::string::npos) << run.err.str();
    EXPECT_EQ(run.err.str().find("9876"), std::string::npos);
    EXPECT_EQ(run.err.str().find("4321"), std::string::npos);
  }

  CliRun wrongChannel;
  EXPECT_EQ(wrongChannel.Run({"radio", "--channel", "24", "--password", "1234"}), 2);
  EXPECT_EQ(wrongChannel.err.str().find("1234"), std::string::npos);
}

// Values an option cannot take are wrong usage (exit 2) with a short message that never
// repeats a password; nothing opens.
TEST(CliRunTest, WrongOptionValuesAreWrongUsage) {
  const TempFile image(std::string("123456789"));
  const TempFile recipe(std::string("format = 1\n[[step]]\njob = \"init\"\n"));  // runs when let through
  const std::string huge(310, '9');
  const std::vector<std::vector<std::string>> cases = {
      {"firmware", image.Path(), "--chunk-size", "0"},
      {"firmware", image.Path(), "--chunk-size", "-1"},
      {"firmware", image.Path(), "--chunk-size", "2049"},
      {"firmware", image.Path(), "--chunk-size", "1e3"},
      {"radio", "--channel", "25", "--password", "98765"},
      {"radio", "--channel", "25", "--password", "98a7"},
      {"radio", "--channel", "25", "--password", "\"9876\""},
      {"radio", "--channel", "25", "--password", ""},
      {"--cts-timeout", "nan", "init"},
      {"--cts-timeout", "inf", "init"},
      {"--cts-timeout", "1e308", "init"},
      {"--cts-timeout", "1e20", "init"},
      {"--cts-timeout", "-1", "init"},
      {"--cts-timeout", "86400.5", "init"},
      {"--cts-timeout", "", "init"},
      {"--cts-timeout", huge, "init"},
      // Seconds are decimal only, for every option that takes them.
      {"--cts-timeout", "0x2", "init"},
      {"--cts-timeout", " 5", "init"},
      {"--connect-timeout", "0x1p1", "init"},
      {"--stall-timeout", "+5", "init"},
      {"run", recipe.Path(), "--retry-delay", "0x1p1"},
      {"run", recipe.Path(), "--retry-delay", "0x2"},
      {"run", recipe.Path(), "--retry-delay", " 5"},
      {"run", recipe.Path(), "--retry-delay", "inf"},
      {"run", recipe.Path(), "--retry-delay", "60.5"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    CliRun run;
    EXPECT_EQ(run.Run(args), 2);
    EXPECT_TRUE(run.device.opened.empty());
    const std::string err = run.err.str();
    EXPECT_FALSE(err.empty());
    EXPECT_LT(err.size(), 200u) << err;
    EXPECT_EQ(err.find("987"), std::string::npos) << err;
  }

  for (const char* seconds : {"0", "2.5", "86400"}) {
    SCOPED_TRACE(seconds);
    CliRun run;
    EXPECT_EQ(run.Run({"--port", "COM2", "--cts-timeout", seconds, "init"}), 0) << run.err.str();
  }
  for (const char* size : {"1", "2048"}) {
    CliRun run;
    EXPECT_EQ(run.Run({"--port", "LPT1", "firmware", image.Path(), "--chunk-size", size}), 0)
        << run.err.str();
  }
}

// A printer that holds clear-to-send off now and then: each wait counts on its own.
TEST(CliRunTest, CtsTimeoutCountsEachWaitOnItsOwn) {
  const TempFile image(PatternBytes(300));
  // 5 ms a turn: 850 answers "off" hold the line off for 4.25 s.
  const auto offFor4s = [](FakeDevice& device, int onBetween) {
    for (int i = 0; i < 850; ++i) device.ctsScript.push_back(false);
    for (int i = 0; i < onBetween; ++i) device.ctsScript.push_back(true);
    for (int i = 0; i < 850; ++i) device.ctsScript.push_back(false);
  };
  CliRun twice;  // off while the port opens, and again after 30 writes
  offFor4s(twice.device, 30);
  EXPECT_EQ(twice.Run({"--port", "COM1", "--cts-timeout", "5", "firmware", image.Path()}), 0)
      << twice.err.str();
  EXPECT_EQ(twice.err.str(), "");
  EXPECT_EQ(twice.out.str(), "300 Bytes  CRC=" + CrcText(FirmwareCrc(PatternBytes(300))) + "\n");

  CliRun once;  // one wait of more than 5 s gives up at the first question past 5 s
  for (int i = 0; i < 30; ++i) once.device.ctsScript.push_back(true);
  once.device.clearToSend = false;
  EXPECT_EQ(once.Run({"--port", "COM1", "--cts-timeout", "5", "firmware", image.Path()}), 1);
  EXPECT_EQ(once.clock.slept(), 6s);
  EXPECT_NE(once.err.str().find("The printer is not ready: clear-to-send stayed off for more than 5 s\n"),
            std::string::npos)
      << once.err.str();
  EXPECT_NE(once.err.str().find("Write to port failed: the printer is not ready"), std::string::npos);
}

// The next printer of a repeat run is there but never ready: that fails the run, unlike
// a printer that is not there at all.
TEST(CliRunTest, RepeatThatGivesUpOnClearToSendWhileOpeningFails) {
  const TempFile image(std::string("123456789"));
  CliRun measure;  // how often one pass reads the modem lines
  measure.device.opensLeft = 1;
  EXPECT_EQ(measure.Run({"-q", "--port", "COM1", "firmware", "--repeat", image.Path()}), 0);

  CliRun run;
  for (int i = 0; i < measure.device.modemStatusReads; ++i) run.device.ctsScript.push_back(true);
  run.device.clearToSend = false;
  EXPECT_EQ(run.Run({"-q", "--port", "COM1", "--cts-timeout", "1", "firmware", "--repeat", image.Path()}), 1);
  EXPECT_EQ(run.out.str(), "9 Bytes\n");
  EXPECT_EQ(run.err.str(),
            "The printer is not ready: clear-to-send stayed off for more than 1 s\n"
            "Open port failed: the printer is not ready (clear-to-send stayed off)\n");
}

// One Ctrl-C ends a job wherever it waits: in a write the device does not take, in a
// wait for clear-to-send with or without a person to ask.
TEST(CliRunTest, CtrlCEndsABlockedJobAtOnce) {
  const TempFile image(PatternBytes(5000));
  const std::string interrupted = "Interrupted: the download stopped part-way; the port is closed\n";
  {
    CliRun run;  // the second chunk of a raw file stalls
    run.device.failWriteNumber = 1;
    run.device.failingWriteStalls = true;
    run.interruptWhen = [&run] { return run.device.stalled; };
    EXPECT_EQ(run.Run({"-q", "--port", "LPT1", "raw", image.Path()}), 1);
    EXPECT_EQ(run.err.str(), interrupted);
    EXPECT_FALSE(run.device.isOpen);
    EXPECT_EQ(run.device.closesAfterStopRequest, 1);  // told to discard, not to drain
  }
  for (const bool interactive : {false, true}) {
    SCOPED_TRACE(interactive ? "terminal" : "no terminal");
    CliRun run;  // clear-to-send never comes while the port opens
    run.device.clearToSend = false;
    run.interactive = interactive;
    run.in.str("y\ny\ny\ny\ny\n");
    run.interruptWhen = [&run] { return run.clock.slept() >= 5s; };
    EXPECT_EQ(run.Run({"-q", "--port", "COM1", "firmware", image.Path()}), 1);
    EXPECT_LE(run.clock.slept(), 5s + 5ms);
    EXPECT_EQ(run.err.str().substr(run.err.str().size() - interrupted.size()), interrupted) << run.err.str();
    EXPECT_TRUE(run.device.writes.empty());
    EXPECT_FALSE(run.device.isOpen);
  }
}

// The file is read before the port opens: one that cannot be read never holds it.
TEST(CliRunTest, AFileThatCannotBeReadNeverOpensThePort) {
  const std::vector<std::vector<std::string>> cases = {
      {"firmware", "no-such-file.bin"},
      {"firmware", "--repeat", "no-such-file.bin"},
      {"dl-firmware", "no-such-file.bin"},
      {"raw", "no-such-file.bin"},
      {"table", "no-such-file.bin", "--slot", "TA"},
  };
  for (const auto& command : cases) {
    SCOPED_TRACE(::testing::PrintToString(command));
    std::vector<std::string> args = {"--port", "LPT1"};
    args.insert(args.end(), command.begin(), command.end());
    CliRun run;
    EXPECT_EQ(run.Run(args), 1);
    EXPECT_TRUE(run.device.opened.empty());
    EXPECT_NE(run.err.str().find("\"no-such-file.bin\""), std::string::npos) << run.err.str();
  }
}

}  // namespace
}  // namespace zelt::cli

namespace zelt::cli {
namespace {

// A recipe retries a step only while nothing of it went out, waiting longer each time;
// a step that failed part-way is never resent on its own.
TEST(CliRunTest, ARecipeRetriesOnlyAStepThatSentNothing) {
  const Bytes body = PatternBytes(2000);
  const TempFile image(body);
  // A literal string: a Windows path's backslashes are no escapes there.
  const TempFile recipe("format = 1\n[[step]]\njob = \"init\"\n[[step]]\njob = \"firmware\"\nfile = '" +
                        image.Path() + "'\nsha256 = \"" + Sha256Hex(body) + "\"\n");
  const struct {
    std::string name;
    int opensLeft;        // then every open fails
    int failWriteNumber;  // -1: none
    int opens;            // opens the run tried
    std::vector<std::string> told;
  } cases[] = {
      {"the first step's port never opens",
       0,
       -1,
       4,
       {"Step 1/2 init sent nothing: retry 1 of 3 in 1.5 s", "retry 2 of 3 in 3 s", "retry 3 of 3 in 6 s",
        "The recipe stopped at step 1/2 init"}},
      {"the second step's port no longer opens",
       1,
       -1,
       5,
       {"Step 2/2 firmware sent nothing: retry 1 of 3 in 1.5 s", "The recipe stopped at step 2/2 firmware"}},
      {"the firmware fails after its first bytes",
       -1,
       30,
       2,
       {"Step 2/2 firmware failed after bytes went out: not resent",
        "The recipe stopped at step 2/2 firmware"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CliRun run;
    run.device.opensLeft = c.opensLeft;
    run.device.failWriteNumber = c.failWriteNumber;
    const int status =
        run.Run({"--port", "LPT1", "run", recipe.Path(), "--retries", "3", "--retry-delay", "1.5"});
    EXPECT_EQ(status, 1);
    EXPECT_EQ(run.device.opened.size(), static_cast<std::size_t>(c.opens)) << run.err.str();
    for (const std::string& text : c.told)
      EXPECT_NE(run.err.str().find(text), std::string::npos) << run.err.str();
  }
}

// A recipe's step sends what its command sends, byte for byte: each job runs its own
// job function with its own options. A pause sends nothing and waits.
TEST(CliRunTest, ARecipeStepSendsWhatItsCommandSends) {
  const test::TempFolder folder;
  const Bytes body = PatternBytes(3000);
  const std::string image = folder.Write("image.bin", body);
  const std::string table = folder.Write("codes.tbl", body);
  const auto pinned = [&](const std::string& file) {
    return "file = '" + file + "'\nsha256 = \"" + Sha256Hex(body) + "\"\n";
  };
  const struct {
    std::string step;
    std::vector<std::string> command;  // empty: the step sends nothing
  } cases[] = {
      {"job = \"firmware\"\nchunk-size = 100\n" + pinned(image), {"firmware", image, "--chunk-size", "100"}},
      {"job = \"dl-firmware\"\n" + pinned(image), {"dl-firmware", image}},
      {"job = \"table\"\nslot = \"TD\"\n" + pinned(table), {"table", table, "--slot", "TD"}},
      {"job = \"raw\"\n" + pinned(image), {"raw", image}},
      {"job = \"init\"\n", {"init"}},
      {"job = \"change-mode\"\n", {"change-mode"}},
      {"job = \"send\"\nlines = [\"^default\", \"\"]\n", {"send", "^default", ""}},
      {"job = \"radio\"\nchannel = 49\n", {"radio", "--channel", "49"}},
      {"job = \"pause\"\nseconds = 2.5\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    CliRun step;
    step.settings.radioPassword = "4711";
    const std::string recipe = folder.Write("r.toml", "format = 1\n[[step]]\n" + c.step);
    ASSERT_EQ(step.Run({"--port", "LPT1", "run", recipe}), 0) << step.err.str();
    if (c.command.empty()) {
      EXPECT_TRUE(step.device.opened.empty());
      EXPECT_EQ(step.clock.slept(), 2500ms);
      continue;
    }
    CliRun command;
    command.settings.radioPassword = "4711";
    std::vector<std::string> args = {"--port", "LPT1"};
    args.insert(args.end(), c.command.begin(), c.command.end());
    ASSERT_EQ(command.Run(args), 0) << command.err.str();
    EXPECT_FALSE(command.device.AllBytes().empty());
    EXPECT_EQ(step.device.AllBytes(), command.device.AllBytes());
  }
}

}  // namespace
}  // namespace zelt::cli

namespace zelt::cli {
namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A trace never replaces a file the run reads, however that file is named (another
// spelling, a hard link), nor a file that is not a trace: wrong usage, before anything
// is opened or written, the file left whole.
TEST(CliRunTest, ATraceNeverReplacesAnInputOrAFileThatIsNoTrace) {
  const test::TempFolder folder;
  const Bytes body = PatternBytes(300);
  const std::string image = folder.Write("image.bin", body);
  const std::string recipe =
      folder.Write("r.toml", "format = 1\n[[step]]\njob = \"raw\"\nfile = 'image.bin'\nsha256 = \"" +
                                 Sha256Hex(body) + "\"\n");
  const std::string settingsFile = folder.Write("settings.ini", "[radio]\npassword = 4711\n");
  const std::string notes = folder.Write("notes.txt", "keep me\n");
  const std::string printers = folder.Write("traces/bench.trace", "left LPT1\nright COM2\n");
  const std::filesystem::path linked = folder.path() / "linked.bin";
  std::filesystem::create_hard_link(image, linked);
  const std::string otherSpelling = (folder.path() / "traces" / ".." / "image.bin").string();

  const struct {
    std::string name;
    std::vector<std::string> args;
    std::string kept;  // the file that must stay as it was
    std::string said;
  } cases[] = {
      {"the job's file", {"--trace", image, "firmware", image}, image, "a file this run reads"},
      {"the job's file spelt otherwise",
       {"--trace", otherSpelling, "raw", image},
       image,
       "a file this run reads"},
      {"a hard link to the job's file",
       {"--trace", linked.string(), "dl-firmware", image},
       image,
       "a file this run reads"},
      {"the recipe", {"--trace", recipe, "run", recipe}, recipe, "a file this run reads"},
      {"a step's file", {"--trace", linked.string(), "run", recipe}, image, "a file this run reads"},
      {"the settings file", {"--trace", settingsFile, "init"}, settingsFile, "a file this run reads"},
      {"the printers file in the trace folder",
       {"--printers", printers, "--trace", (folder.path() / "traces").string(), "init"},
       printers,
       "a file this run reads"},
      {"a file that is no trace", {"--trace", notes, "init"}, notes, "not a trace of zelt-dl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = FileText(c.kept);
    CliRun run;
    run.settings.sourcePath = settingsFile;
    std::vector<std::string> args = {"--port", "LPT1"};
    if (c.args.front() == "--printers") args.clear();
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(run.Run(args), 2) << run.err.str();
    EXPECT_NE(run.err.str().find(c.said), std::string::npos) << run.err.str();
    EXPECT_TRUE(run.device.opened.empty());
    EXPECT_EQ(FileText(c.kept), before);
  }

  // An earlier trace, and an empty file, are written over.
  const std::string trace = (folder.path() / "run.trace").string();
  for (int pass = 0; pass < 2; ++pass) {
    CliRun run;
    EXPECT_EQ(run.Run({"--port", "LPT1", "--trace", trace, "init"}), 0) << run.err.str();
    EXPECT_EQ(FileText(trace).find("run: zelt-dl"), 14u) << FileText(trace);
  }
  const std::string empty = folder.Write("empty.trace", "");
  CliRun run;
  EXPECT_EQ(run.Run({"--port", "LPT1", "--trace", empty, "init"}), 0) << run.err.str();
  EXPECT_NE(FileText(empty).find("end: done"), std::string::npos);
}

}  // namespace
}  // namespace zelt::cli
