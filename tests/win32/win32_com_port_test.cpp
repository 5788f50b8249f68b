#include <windows.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "port/win32/win32_os_port.h"

namespace zelt {
namespace {

// Runs only where COM1 is wired to a pseudo-terminal (the Wine checks set
// ZELT_TEST_COM1_IS_PTY=1 after linking it).
class Com1OnAPseudoTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* wired = std::getenv("ZELT_TEST_COM1_IS_PTY");
    if (wired == nullptr || std::string(wired) != "1") GTEST_SKIP() << "COM1 is not wired";
  }
};

// SetCommState gets the block GetCommState read with only the four line settings
// changed: the flow-control flags and the special characters stay as they were. (A Linux
// pseudo-terminal always keeps 8 data bits and no parity, so those two are not varied.)
TEST_F(Com1OnAPseudoTerminal, LineSettingsChangeOnlyTheFourFields) {
  Win32OsPort port(Settings{});
  port.Target("COM1");
  ASSERT_TRUE(port.Open(true)) << port.LastErrorText();
  port.PrepareEvents();

  HANDLE probe = CreateFileA("COM1", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(probe, INVALID_HANDLE_VALUE);
  DCB before{};
  before.DCBlength = sizeof before;
  ASSERT_TRUE(GetCommState(probe, &before));

  LineSettings settings;
  ASSERT_TRUE(port.GetLineSettings(settings)) << port.LastErrorText();
  settings.BaudRate = 57600;
  settings.Parity = 0;
  settings.ByteSize = 8;
  settings.StopBits = 2;
  ASSERT_TRUE(port.SetLineSettings(settings)) << port.LastErrorText();

  DCB after{};
  after.DCBlength = sizeof after;
  ASSERT_TRUE(GetCommState(probe, &after));
  CloseHandle(probe);
  EXPECT_EQ(after.BaudRate, 57600u);
  EXPECT_EQ(after.Parity, 0);
  EXPECT_EQ(after.ByteSize, 8);
  EXPECT_EQ(after.StopBits, 2);
  EXPECT_EQ(after.fOutxCtsFlow, before.fOutxCtsFlow);
  EXPECT_EQ(after.fRtsControl, before.fRtsControl);
  EXPECT_EQ(after.fOutX, before.fOutX);
  EXPECT_EQ(after.fInX, before.fInX);
  EXPECT_EQ(after.XonChar, before.XonChar);
  EXPECT_EQ(after.XoffChar, before.XoffChar);

  settings.BaudRate = 115200;
  settings.StopBits = 0;
  EXPECT_TRUE(port.SetLineSettings(settings));
}

// Linux refuses TIOCMGET on a pseudo-terminal, so GetCommModemStatus fails under Wine:
// the port cannot report its modem lines, which the link counts as clear instead of
// asking "Retry again?" for ever. The wait itself is covered on the fake layer.
TEST_F(Com1OnAPseudoTerminal, AFailedModemStatusReadReportsNoLine) {
  Win32OsPort port(Settings{});
  port.Target("COM1");
  ASSERT_TRUE(port.Open(true)) << port.LastErrorText();
  HANDLE probe = CreateFileA("COM1", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(probe, INVALID_HANDLE_VALUE);
  DWORD status = 0;
  EXPECT_FALSE(GetCommModemStatus(probe, &status));
  CloseHandle(probe);
  EXPECT_EQ(port.ClearToSend(), std::nullopt);
}

}  // namespace
}  // namespace zelt
