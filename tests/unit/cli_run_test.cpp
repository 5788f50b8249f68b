/*
 * Drives the whole command line through RunCli inside the test process and checks what a user or a
 * printer would see: the exit code, the output and error text, and the writes to the port. A test
 * sets up a CliRun with its fake device, clock, settings or interrupt condition, calls Run, then
 * reads the same object back. Run clears neither the streams nor the device's records, so a second
 * run on one object would add to the first. In these tests 1 is the exit code of a job that
 * failed, was refused or was cut short, and 2 that of wrong usage.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli_app.h"
#include "fake_os_port.h"
#include "temp_file.h"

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
  // Takes the arguments by value because the program name has to go in front of them, where
  // argv[0] belongs.
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "zelt-dl");
    std::vector<const char*> argv;
    // The pointers lead into the strings of args, so the loop must go by reference and args must
    // not change until RunCli has returned.
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    const CliSystem system{
        {in, out, err, false, errorIsTerminal},
        clock,
        [this](const Settings& settings) {
          // The parameter hides the member of the same name: this keeps what RunCli passes on
          // after applying the options, not what the test put in as loaded settings.
          osSettings = settings;
          return std::make_unique<FakeOsPort>(device);
        },
        [this] {
          // An empty settingsError means that loading succeeds; any other text is thrown as the
          // loader's failure.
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
  // Stays at its defaults when a run ends before it asks for a port.
  Settings osSettings;
  std::string settingsError;
  Settings settings;
  bool errorIsTerminal = false;
  // May be left empty, which means no interrupt; the stop check tests for that first, since
  // calling an empty std::function throws.
  std::function<bool()> interruptWhen;  // Ctrl-C "pressed" once this is true
  // Counts how often the program took over Ctrl-C, so a test can tell a command that handles it
  // from one that does not.
  int interruptArmed = 0;
};

// The 128 bytes 0x00 to 0x7F in order. They are appended one char at a time, so the leading zero
// byte is kept instead of ending the string.
std::string Trailer() {
  std::string trailer;
  for (int i = 0; i < 128; ++i) trailer += static_cast<char>(i);
  return trailer;
}

TEST(CliRunTest, PortEntryChoosesThePortCode) {
  // Without --port the USB entry is used. Names match in any letter case and open in capitals, a
  // baud rate after the name is not part of the port code, and the option may also follow the
  // command.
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
  // The key is the chosen entry in capitals, although the option said com3; the port is still
  // opened by its code, and the device path travels only in the settings.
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
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the text begins with this.
  EXPECT_EQ(refused.err.str().rfind("Set port state fault because ", 0), 0u) << refused.err.str();
  EXPECT_NE(refused.err.str().find("Baudrate=115200;Parity=0;Data length=8;Stop bits=0\n"),
            std::string::npos);

  CliRun badSettings;
  badSettings.settingsError = "settings.ini line 3: [usb] vendor1: not four hex digits";
  EXPECT_EQ(badSettings.Run({"init"}), 1);
  EXPECT_EQ(badSettings.err.str(), badSettings.settingsError + "\n");
  // A settings failure must end the run before any port is touched.
  EXPECT_TRUE(badSettings.device.opened.empty());

  CliRun failingWrite;
  failingWrite.device.failWriteNumber = 1;
  EXPECT_EQ(failingWrite.Run({"--port", "LPT1", "send", "a", "b", "c"}), 1);
  // Three arguments were to be sent; a single recorded write shows that the job stops at the
  // failure instead of trying the rest.
  EXPECT_EQ(failingWrite.device.writes.size(), 1u);
}

TEST(CliRunTest, QuietDropsNoticesButNotFailures) {
  CliRun talkative;  // a USB path without "USB" at its device part: "USB not ready"
  talkative.device.usbPath = "\\\\?\\hid#vid_2d84";
  EXPECT_EQ(talkative.Run({"init"}), 0);
  EXPECT_EQ(talkative.err.str(), "USB not ready\n");

  CliRun quiet;
  // The same path as above, so the flag is the only difference between the two runs.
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
  // The wait for the printer comes before the first write, so giving up leaves nothing half sent.
  EXPECT_TRUE(run.device.writes.empty());
}

TEST(CliRunTest, FirmwarePrintsItsStatusLineAndRefusesABadChunkSizeBeforeOpening) {
  const TempFile image(std::string("123456789"));
  CliRun run;
  EXPECT_EQ(run.Run({"--port", "LPT1", "firmware", image.Path()}), 0) << run.err.str();
  EXPECT_EQ(run.out.str(), "9 Bytes  CRC=374B\n");
  EXPECT_EQ(run.err.str(), "");  // no terminal: no progress bar
  const Bytes bytes = run.device.AllBytes();
  // The last 130 bytes are the two CRC bytes, high byte first as in the status line (374B), and
  // the 128 trailer bytes.
  EXPECT_EQ(std::string(bytes.end() - 130, bytes.end()), "\x37\x4B" + Trailer());

  // The values just outside the range 1 to 2048, and a negative one. They are well-formed numbers,
  // so the exit code is 1, unlike the usage errors below.
  for (const char* size : {"0", "2049", "-1"}) {
    SCOPED_TRACE(size);
    CliRun refused;
    EXPECT_EQ(refused.Run({"--port", "LPT1", "firmware", image.Path(), "--chunk-size", size}), 1);
    EXPECT_EQ(refused.err.str(), std::string("The chunk size must be 1 to 2048 bytes, not ") + size + "\n");
    EXPECT_TRUE(refused.device.opened.empty());
    EXPECT_EQ(refused.out.str(), "");
  }
  CliRun largest;
  EXPECT_EQ(largest.Run({"--port", "LPT1", "firmware", image.Path(), "--chunk-size", "2048"}), 0);

  // No file, a size that is not a number, and a chunk size together with --repeat.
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
  CliRun run;
  // 20 + 36 + 2 = 58 one-byte writes go out ahead of the file, so adding 100 places the failure
  // after 100 of its bytes, the count in the message.
  run.device.failWriteNumber = 20 + 36 + 2 + 100;  // the first chunk goes out byte by byte
  EXPECT_EQ(run.Run({"--port", "LPT1", "firmware", image.Path()}), 1);
  EXPECT_EQ(run.err.str(),
            "Write to port failed: The parameter is incorrect. (100 of 1300 bytes of the file went out)\n");
  EXPECT_EQ(run.out.str(), "");
  EXPECT_FALSE(run.device.isOpen);
}

TEST(CliRunTest, RepeatSendsPassAfterPassUntilThePortNoLongerOpens) {
  const TempFile image(std::string("123456789"));
  CliRun run;
  // The third open fails. Pass 3 is announced before its open, so the error text names it while
  // only two passes count as completed, and those make the exit code 0.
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
  // With --repeat the file goes out as 20 chunks of 64 bytes and 20 single bytes, 1300 in all, and
  // a pass takes 228 writes. So 228 falls after a complete pass, while 70 is only 12 writes into
  // the file.
  const struct {
    std::vector<std::string> args;
    int interruptAfterWrites;  // Ctrl-C once this many writes went out
    int exitCode;
    std::string out;
    std::string message;
  } cases[] = {
      // the pause after pass 1: 20 + 36 + 2 one-byte writes, 20 chunks, 20 tail bytes, 2 + 128
      {{"firmware", "--repeat"}, 20 + 36 + 2 + 20 + 20 + 2 + 128, 0, "1300 Bytes\n",
       "Interrupted after pass 1: 1 pass completed; the port is closed\n"},
      {{"firmware", "--repeat"}, 70, 1, "",
       "Interrupted during pass 1 (cut short): 0 passes completed; the port is closed\n"},
      {{"firmware"}, 600, 1, "", "Interrupted: the download stopped part-way; the port is closed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    CliRun run;
    // The number of writes never falls during a run, so the condition stays true once reached,
    // whenever the program next asks.
    run.interruptWhen = [&run, &c] { return run.device.writes.size() >= static_cast<std::size_t>(c.interruptAfterWrites); };
    std::vector<std::string> args = {"-q", "--port", "LPT1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(image.Path());
    EXPECT_EQ(run.Run(args), c.exitCode);
    EXPECT_EQ(run.out.str(), c.out);
    EXPECT_EQ(run.err.str(), c.message);
    EXPECT_EQ(run.interruptArmed, 1);
    EXPECT_FALSE(run.device.isOpen);
    // The stop need not come at the exact write, but fewer than 64 more may follow: for a
    // threshold of 70, at most 133 in total.
    EXPECT_LT(run.device.writes.size(), static_cast<std::size_t>(c.interruptAfterWrites + 64));
  }

  CliRun direct;  // the other commands leave Ctrl-C to end the program as usual
  EXPECT_EQ(direct.Run({"init"}), 0);
  EXPECT_EQ(direct.interruptArmed, 0);
}

TEST(CliRunTest, DlFirmwareWaitsOutTheCountdownAfterItsStatusLine) {
  const TempFile image(PatternBytes(1300));
  CliRun run;
  EXPECT_EQ(run.Run({"--port", "LPT1", "dl-firmware", image.Path()}), 0) << run.err.str();
  EXPECT_EQ(run.out.str(), "1300 Bytes\n");
  EXPECT_EQ(run.err.str(), "");  // no terminal: the countdown is waited out silently
  // Five countdown seconds, plus 50 ms that the job sleeps outside the countdown.
  EXPECT_EQ(run.clock.slept(), 50ms + 5s);

  CliRun shown;
  shown.errorIsTerminal = true;
  EXPECT_EQ(shown.Run({"--port", "LPT1", "--progress", "none", "dl-firmware", image.Path()}), 0);
  // Each step begins with a carriage return and overwrites the one before; only the last ends the
  // line. Turning the progress bar off does not hide the countdown.
  EXPECT_EQ(shown.err.str(),
            "\rCountdown: 5 s \rCountdown: 4 s \rCountdown: 3 s \rCountdown: 2 s \rCountdown: 1 s "
            "\rCountdown: done\n");

  CliRun stopped;  // Ctrl-C in the countdown: the download itself is done
  // Sleeps outside the countdown add up to only 50 ms, so passing 2 s can happen only within it.
  stopped.interruptWhen = [&stopped] { return stopped.clock.slept() > 2s; };
  EXPECT_EQ(stopped.Run({"-q", "--port", "LPT1", "dl-firmware", image.Path()}), 0);
  EXPECT_EQ(stopped.err.str(), "Countdown interrupted\n");
}

TEST(CliRunTest, ProgressBarOnlyOnATerminalAndNotWhenQuiet) {
  const TempFile image(PatternBytes(1300));
  CliRun terminal;
  terminal.errorIsTerminal = true;
  EXPECT_EQ(terminal.Run({"--port", "LPT1", "raw", image.Path()}), 0);
  const std::string err = terminal.err.str();
  // The bar starts at zero, before any data is counted; 1300 / 1024 = 1.27 is shown as 1.3 KiB.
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

  // A password given as an option replaces the one from the settings even when it is unusable: the
  // last two cases must fail rather than fall back to 4321.
  const struct {
    std::vector<std::string> args;
    std::string settingsPassword;
  } refused[] = {
      {{"radio", "--channel", "25"}, ""},
      {{"radio", "--channel", "25", "--password", "98765"}, "4321"},
      {{"radio", "--channel", "25", "--password", ""}, "4321"},  // an explicit empty one is no password
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    CliRun run;
    run.settings.radioPassword = c.settingsPassword;
    EXPECT_EQ(run.Run(c.args), 1);
    EXPECT_TRUE(run.device.opened.empty());
    EXPECT_NE(run.err.str().find("[radio]"), std::string::npos) << run.err.str();
    // Looks for the first four digits of 98765, so a password printed in shortened form is caught
    // too.
    EXPECT_EQ(run.err.str().find("9876"), std::string::npos);
    EXPECT_EQ(run.err.str().find("4321"), std::string::npos);
  }

  CliRun wrongChannel;
  // The channel is refused as wrong usage, and that message must not repeat the password from the
  // command line either.
  EXPECT_EQ(wrongChannel.Run({"radio", "--channel", "24", "--password", "1234"}), 2);
  EXPECT_EQ(wrongChannel.err.str().find("1234"), std::string::npos);
}

}  // namespace
}  // namespace zelt::cli
