/*
 * Runs zelt-dl as a child process and compares its exit code, output and error text with the bytes
 * that reach the far end of a pseudo-terminal acting as the printer. The fixture's environment and
 * folder decide which device an entry opens and which settings are read, so a test changes them
 * before it calls Run. Runs within a test share one printer, so each case reads its own bytes
 * before the next one starts. Exit code 1 means that the job failed, 2 that the command line was
 * wrong.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/zelt_dl_fixture.h"

namespace zelt::test {
namespace {

// Port names match in either case, and options may come before or after the command. Each argument
// of send becomes a line ended by CR LF, an empty one too: A, "", B gives 41 0D 0A, 0D 0A, 42 0D
// 0A. The -- lets a line start with a dash.
TEST_F(ZeltDlTest, DirectCommandsSendTheirExactBytes) {
  const struct {
    std::vector<std::string> args;
    Bytes expected;
  } cases[] = {
      {{"--port", "COM1", "init"}, {0x5E, 0x64, 0x65, 0x66, 0x61, 0x75, 0x6C, 0x74, 0x0D, 0x0A}},
      {{"--port", "com1", "change-mode"}, B("~~INTERNALCOMMANDCA\r\n")},
      {{"--port", "COM1", "send", "A", "", "B"}, {0x41, 0x0D, 0x0A, 0x0D, 0x0A, 0x42, 0x0D, 0x0A}},
      {{"send", "--port", "COM1", "--", "-x y"}, B("-x y\r\n")},
      {{"--port", "COM1", "read", "start"}, {0x10, 0x04, 0x0D, 0x72, 0x6C, 0x0D}},
      {{"--port", "COM1", "read", "stop"}, {0x0D}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ChildResult result = Run(c.args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Arrived(c.expected.size()), c.expected);
  }
  // Checks the expected literal itself: 19 characters plus CR LF.
  EXPECT_EQ(B("~~INTERNALCOMMANDCA\r\n").size(), 21u);
}

// A break ends a line rather than starting a new one. The first input therefore holds four lines
// (first, second, an empty one, last), and each goes out with CR LF whichever break it had.
TEST_F(ZeltDlTest, SendReadsStandardInputWhenGivenNoLines) {
  const struct {
    std::string input;
    std::string expected;
  } cases[] = {
      {"first\r\nsecond\n\nlast", "first\r\nsecond\r\n\r\nlast\r\n"},  // CR LF input, no final break
      {"one\n\n", "one\r\n\r\n"},                                      // the final break adds no line
      {"", ""},                                                        // opens, sends nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const ChildResult result = Run({"--port", "COM1", "send"}, c.input);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Arrived(c.expected.size()), B(c.expected));
  }
}

TEST_F(ZeltDlTest, PortThatDoesNotOpenFailsWithTheCommandsMessageAndTheReason) {
  const std::string missing = (folder_ / "no-such-device").string();
  // Nothing creates this path, so opening it fails with the system's "No such file or directory".
  env_["ZELT_PORT_COM1"] = missing;
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"init"}, "Open port failed"},         {{"change-mode"}, "Can't open port"},
      {{"send", "A"}, "Open port failed"},    {{"read", "start"}, "Open port failed"},
      {{"read", "stop"}, "Open port failed"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--port", "COM1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    const ChildResult result = Run(args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    // Searching from position 0 matches only at the start, so the message must open with this text
    // and may go on after it.
    EXPECT_EQ(result.err.rfind(c.message + ": COM1 (" + missing + "): No such file or directory", 0), 0u)
        << result.err;
  }
}

TEST_F(ZeltDlTest, WrongUsageExitsWithTwoAndSendsNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {"--port", "COM1", "frobnicate"},
      {"--port", "COM9", "init"},
      {"--port", "serial", "init"},
      {"--port", "COM1", "read", "sideways"},
      {"--port", "COM1", "read"},
      {"--port", "COM1", "--progress", "dots", "init"},
      {"--port", "COM1"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const ChildResult result = Run(args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err, "");
  }
  // One check after the loop covers all the runs, since they share the printer.
  EXPECT_EQ(Arrived(0), Bytes{});

  const ChildResult help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--device PATH"), std::string::npos);
}

// --device replaces the entry's device, and the entry keeps its treatment: COM1 sets
// the line to 115200 baud raw, USB leaves the line as it was.
TEST_F(ZeltDlTest, DeviceReplacesTheEntrysDeviceAndKeepsItsTreatment) {
  env_["ZELT_PORT_COM1"] = "";  // an empty variable names no device
  printer_.SetSlaveSettingsForTest();
  ChildResult result = Run({"--port", "COM1", "--device", printer_.SlavePath(), "init"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Arrived(10), B("^default\r\n"));
  termios line = printer_.SlaveSettings();
  EXPECT_EQ(cfgetospeed(&line), B115200);
  // CSIZE masks a field of several bits, so the whole field is compared; testing single bits could
  // take CS7 for CS8.
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(line.c_cflag & PARENB, 0u);

  // Raw at 9600 baud: the USB entry must leave both as they are.
  const int slave = open(printer_.SlavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios raw{};
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  cfmakeraw(&raw);
  // Differs from the 115200 that the COM1 run left, so a USB run that set the speed would show in
  // the last check.
  cfsetospeed(&raw, B9600);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
  close(slave);
  // Without --port the job goes through the USB entry.
  result = Run({"--device", printer_.SlavePath(), "send", "usb"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Arrived(5), B("usb\r\n"));
  line = printer_.SlaveSettings();
  EXPECT_EQ(cfgetospeed(&line), B9600);
}

TEST_F(ZeltDlTest, PortsListsEveryEntryWithTheDeviceItOpens) {
  const ChildResult result = Run({"ports"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::vector<std::string> lines;
  std::istringstream text(result.out);
  for (std::string line; std::getline(text, line);) lines.push_back(line);

  // Only COM1 has a device this test controls; for the others just the row is checked, as their
  // devices depend on the machine.
  for (const char* entry : {"USB", "LPT1", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"}) {
    SCOPED_TRACE(entry);
    const std::string start = std::string("  ") + entry + " ";
    auto row = std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    // Has to end the test on failure, because row is dereferenced below.
    ASSERT_NE(row, lines.end()) << result.out;
    if (std::string(entry) == "COM1") {
      std::istringstream cells(*row);
      std::string name, device, present;
      cells >> name >> device >> present;
      EXPECT_EQ(device, printer_.SlavePath());
      EXPECT_EQ(present, "yes");
      // The row also names the variable that supplied the device.
      EXPECT_NE(row->find("ZELT_PORT_COM1"), std::string::npos) << *row;
    }
  }
  EXPECT_NE(result.out.find("USB printers:"), std::string::npos);
  EXPECT_NE(result.out.find("Serial devices:"), std::string::npos);
}

// A folder is there, but no job can open it: the listing must not call it present.
TEST_F(ZeltDlTest, PortsShowsAFolderGivenAsTheDeviceAsNotUsable) {
  const ChildResult result = Run({"--port", "LPT1", "--device", folder_.string(), "ports"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::istringstream text(result.out);
  std::string row;
  while (std::getline(text, row) && row.rfind("  LPT1 ", 0) != 0) {
  }
  // If no LPT1 row was found, the loop ran to the end of the listing and these checks fail.
  EXPECT_NE(row.find(folder_.string()), std::string::npos) << result.out;
  EXPECT_NE(row.find(" not usable (a folder)  --device"), std::string::npos) << result.out;
}

TEST_F(ZeltDlTest, MalformedSettingsFileFailsTheJob) {
  // The unnamed stream is destroyed at the end of this statement, so the file is written and
  // closed before zelt-dl reads it. The unclosed section header fails the job even though the
  // environment already names COM1's device.
  std::ofstream(folder_ / "settings.ini") << "[ports\nCOM1 = /dev/ttyUSB0\n";
  const ChildResult result = Run({"--port", "COM1", "init"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find((folder_ / "settings.ini").string()), std::string::npos) << result.err;
  EXPECT_EQ(Arrived(0), Bytes{});
}

}  // namespace
}  // namespace zelt::test
