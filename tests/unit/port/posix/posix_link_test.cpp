#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "port/posix/posix_os_port.h"
#include "port/system_os_port.h"
#include "port/tcom.h"
#include "support/fake_os_port.h"
#include "support/pty_pair.h"
#include "support/scoped_env.h"

namespace zelt {
namespace {

namespace fs = std::filesystem;

using test::ScopedEnv;

std::vector<std::uint8_t> AllByteValues() {
  std::vector<std::uint8_t> bytes(256);
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

// The system's OS layer, wired as the window and the command line wire it, with the
// ports pointed at a pseudo-terminal or temporary files through the settings.
class PosixLink : public ::testing::Test {
 protected:
  PosixLink() {
    std::string pattern = (fs::temp_directory_path() / "zelt-link-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    settings.sourcePath = "/etc/zelt-test/settings.ini";
    settings.portDevices["COM1"] = pty.SlavePath();
    ctx.makeOsPort = [&] { return MakeSystemOsPort(settings); };
    ctx.prompts = &prompts;
    ctx.clock = &clock;
    prompts.fallback = RetryAnswer::GiveUp;  // a wrongly asked question ends the wait
  }
  ~PosixLink() override { fs::remove_all(folder_); }

  std::string PathIn(const std::string& name) const { return (folder_ / name).string(); }

  // No variable of the test's environment may redirect the ports used here.
  ScopedEnv com1_{"ZELT_PORT_COM1", nullptr};
  ScopedEnv com3_{"ZELT_PORT_COM3", nullptr};
  ScopedEnv com7_{"ZELT_PORT_COM7", nullptr};
  ScopedEnv lpt1_{"ZELT_PORT_LPT1", nullptr};
  fs::path folder_;
  test::PtyPair pty;
  Settings settings;
  test::ScriptedClock clock;
  test::ScriptedPrompts prompts;
  LinkContext ctx;
};

TEST_F(PosixLink, SerialPortIsSetTo115200EightNoneOneAndCarriesEveryByteUnchanged) {
  pty.SetSlaveSettingsForTest();  // 9600 7E2 with output processing, as a stale port might be
  TCom link(ctx);
  ASSERT_TRUE(link.Open(1, 100)) << link.LastErrorText();

  const termios line = pty.SlaveSettings();
  EXPECT_EQ(cfgetospeed(&line), B115200);
  EXPECT_EQ(cfgetispeed(&line), B115200);
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  EXPECT_EQ(line.c_oflag & OPOST, 0u);

  const std::vector<std::uint8_t> bytes = AllByteValues();
  EXPECT_TRUE(link.Write(bytes.data(), bytes.size()));
  EXPECT_TRUE(link.WriteByte(0x0A));
  EXPECT_TRUE(link.Write("\r\n", 2));
  std::vector<std::uint8_t> expected = bytes;
  expected.insert(expected.end(), {0x0A, 0x0D, 0x0A});
  EXPECT_EQ(pty.Read(expected.size()), expected);

  // A pseudo-terminal has no modem lines: the link must not ask about clear-to-send.
  EXPECT_EQ(prompts.retryQuestions, 0);
  EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(PosixLink, LargeWriteArrivesWhole) {
  std::vector<std::uint8_t> bytes(256 * 1024);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  TCom link(ctx);
  ASSERT_TRUE(link.Open(1, 100)) << link.LastErrorText();
  // Far more than the pseudo-terminal buffers: the write blocks until the reader catches up.
  auto received = std::async(std::launch::async, [&] { return pty.Read(bytes.size()); });
  EXPECT_TRUE(link.Write(bytes.data(), bytes.size())) << link.LastErrorText();
  EXPECT_EQ(received.get(), bytes);
}

TEST_F(PosixLink, Com7KeepsTheLineSettingsItHas) {
  settings.portDevices["COM7"] = pty.SlavePath();
  pty.SetSlaveSettingsForTest();
  TCom link(ctx);
  ASSERT_TRUE(link.Open(7, 100)) << link.LastErrorText();

  const termios line = pty.SlaveSettings();
  // A pseudo-terminal always reports 8 data bits without parity; speed and stop bits stay.
  EXPECT_EQ(cfgetospeed(&line), B9600);
  EXPECT_NE(line.c_cflag & CSTOPB, 0u);
  // Output processing is no line setting: bytes still go out as they are.
  EXPECT_EQ(line.c_oflag & OPOST, 0u);
  EXPECT_TRUE(link.Write("A\n", 2));
  EXPECT_EQ(pty.Read(3, std::chrono::milliseconds(300)), (std::vector<std::uint8_t>{'A', '\n'}));
  EXPECT_EQ(prompts.retryQuestions, 0);
}

TEST_F(PosixLink, SecondLinkOnABusyPortFailsUntilTheFirstIsDone) {
  auto first = std::make_unique<TCom>(ctx);
  ASSERT_TRUE(first->Open(1, 100)) << first->LastErrorText();

  TCom second(ctx);
  EXPECT_FALSE(second.Open(1, 100));
  EXPECT_FALSE(second.IsOpen());
  EXPECT_EQ(second.LastErrorText(), "COM1 (" + pty.SlavePath() + ") is in use by another program");

  // The lock, not the tty's exclusive mode, guards a pseudo-terminal: that mode would
  // outlive a killed sender and lock every later run out of the virtual printer.
  const int probe = open(pty.SlavePath().c_str(), O_RDONLY | O_NOCTTY);
  ASSERT_GE(probe, 0);
  int exclusive = -1;
  ASSERT_EQ(ioctl(probe, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  close(probe);

  // The first link keeps its claim while it has the port closed between two opens of
  // its job, and gives it up when it is done.
  first->Close();
  EXPECT_FALSE(second.Open(1, 100));
  EXPECT_EQ(second.LastErrorText(), "COM1 (" + pty.SlavePath() + ") is in use by another program");
  ASSERT_TRUE(first->Open(1, 100)) << first->LastErrorText();
  first->Close();
  first.reset();
  EXPECT_TRUE(second.Open(1, 100)) << second.LastErrorText();
}

TEST_F(PosixLink, EnvironmentVariableOverridesTheSettings) {
  settings.portDevices["COM1"] = PathIn("no-such-tty");
  ScopedEnv com1("ZELT_PORT_COM1", pty.SlavePath().c_str());
  TCom link(ctx);
  ASSERT_TRUE(link.Open(1, 100)) << link.LastErrorText();
  EXPECT_TRUE(link.Write("OK", 2));
  EXPECT_EQ(pty.Read(2), (std::vector<std::uint8_t>{'O', 'K'}));
}

TEST_F(PosixLink, ParallelPortGetsNoLineSettings) {
  // On a FIFO any line setting would fail; on a tty it would change the line.
  const std::string fifo = PathIn("lp0");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  settings.portDevices["LPT1"] = fifo;
  {
    TCom link(ctx);
    ASSERT_TRUE(link.Open(kPortLpt1, 100)) << link.LastErrorText();
    EXPECT_TRUE(link.Write("\x00\x0A\xFF", 3));
  }
  char got[8] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 3);
  EXPECT_EQ(std::string(got, 3), std::string("\x00\x0A\xFF", 3));
  close(reader);

  settings.portDevices["LPT1"] = pty.SlavePath();
  pty.SetSlaveSettingsForTest();
  TCom link(ctx);
  ASSERT_TRUE(link.Open(kPortLpt1, 100)) << link.LastErrorText();
  const termios line = pty.SlaveSettings();
  EXPECT_EQ(cfgetospeed(&line), B9600);
  EXPECT_NE(line.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(line.c_oflag & OPOST, 0u) << "bytes still go out as they are";
  EXPECT_EQ(prompts.retryQuestions, 0);
}

TEST_F(PosixLink, SerialEntryOnANonTerminalRefusesItsSettings) {
  settings.portDevices["COM1"] = PathIn("plain-file");
  std::ofstream(PathIn("plain-file")).flush();
  TCom link(ctx);
  try {
    link.Open(1, 100);
    ADD_FAILURE() << "no PortStateError";
  } catch (const PortStateError& error) {
    EXPECT_EQ(error.what(), "Set port state fault because COM1 (" + PathIn("plain-file") +
                                "): Inappropriate ioctl for device"
                                "\nBaudrate=115200;Parity=0;Data length=8;Stop bits=0");
  }
}

TEST_F(PosixLink, MissingDeviceSaysWhereToSetIt) {
  settings.portDevices["COM3"] = PathIn("ttyUSB9");
  TCom link(ctx);
  EXPECT_FALSE(link.Open(3, 100));
  EXPECT_FALSE(link.IsOpen());
  EXPECT_EQ(link.LastErrorText(),
            "COM3 (" + PathIn("ttyUSB9") +
                "): No such file or directory (no such device; set the device for COM3 in "
                "/etc/zelt-test/settings.ini [ports] or ZELT_PORT_COM3)");
}

// A device given with --device is the user's own word for this run: the settings file
// is no help there.
TEST_F(PosixLink, MissingDeviceGivenForTheRunPointsBackToDevice) {
  ScopedEnv usb("ZELT_PORT_USB", nullptr);
  for (const PortCode code : {3, kPortUsb}) {
    const std::string entry = code == kPortUsb ? "USB" : "COM3";
    SCOPED_TRACE(entry);
    settings.runDevices = {{entry, PathIn("ttyUSB9")}};
    TCom link(ctx);
    EXPECT_FALSE(link.Open(code, 100));
    EXPECT_EQ(link.LastErrorText(), entry + " (" + PathIn("ttyUSB9") +
                                        "): No such file or directory (no such device; check "
                                        "the path given with --device)");
  }
}

TEST_F(PosixLink, WriteToAVanishedDeviceFailsWithTheSystemsReason) {
  auto printer = std::make_unique<test::PtyPair>();
  settings.portDevices["COM1"] = printer->SlavePath();
  TCom link(ctx);
  ASSERT_TRUE(link.Open(1, 100)) << link.LastErrorText();
  printer.reset();  // the other side hangs up, like an unplugged adapter

  EXPECT_FALSE(link.Write("abc", 3));
  EXPECT_EQ(link.LastErrorText(), "COM1 (" + settings.portDevices["COM1"] +
                                      "): write failed after 0 of 3 bytes: Input/output error");
}

// The OS back-end on its own: settings read back as set, flow-control flags left alone,
// and settings the line cannot take refused.
TEST_F(PosixLink, LineSettingsRoundTripAndKeepFlowControl) {
  {
    termios line = pty.SlaveSettings();
    line.c_cflag |= CRTSCTS;
    line.c_iflag |= IXON | IXOFF;
    const int slave = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &line), 0);
    close(slave);
  }
  PosixOsPort port(settings);
  EXPECT_EQ(port.Target("COM1").device, pty.SlavePath());
  ASSERT_TRUE(port.Open(true)) << port.LastErrorText();
  EXPECT_EQ(port.ClearToSend(), std::nullopt);

  ASSERT_TRUE(port.SetLineSettings({19200, 0, 8, 2})) << port.LastErrorText();
  LineSettings read;
  ASSERT_TRUE(port.GetLineSettings(read));
  EXPECT_EQ(read.BaudRate, 19200u);
  EXPECT_EQ(read.Parity, 0);
  EXPECT_EQ(read.ByteSize, 8);
  EXPECT_EQ(read.StopBits, 2);
  const termios line = pty.SlaveSettings();
  EXPECT_NE(line.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(line.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));

  const std::string label = "COM1 (" + pty.SlavePath() + "): Invalid argument";
  EXPECT_FALSE(port.SetLineSettings({115201, 0, 8, 0}));
  EXPECT_EQ(port.LastErrorText(), label + " (the serial line cannot take these settings)");
  // A pseudo-terminal keeps 8 data bits and no parity whatever it is told: read back, caught.
  EXPECT_FALSE(port.SetLineSettings({9600, 1, 7, 0}));
  EXPECT_EQ(port.LastErrorText(), label + " (the serial line did not take the settings)");
}

}  // namespace
}  // namespace zelt
