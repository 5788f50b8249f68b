#include <windows.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "port/system_os_port.h"
#include "port/tcom.h"
#include "port/win32/win32_os_port.h"
#include "support/fake_os_port.h"
#include "support/memory_registry.h"
#include "support/temp_file.h"
#include "util/win32/last_error_text.h"

namespace zelt {
namespace {

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file stands in for a device: CreateFileA opens it like one, and every comm call on
// it fails as it does on a parallel port or a USB printer.
class Win32OsPortOnAFile : public ::testing::Test {
 protected:
  test::TempFile file{std::vector<std::uint8_t>{}};
};

TEST_F(Win32OsPortOnAFile, WritesEveryByteAndHasNoModemLines) {
  Win32OsPort port(Settings{});
  EXPECT_EQ(port.Target(file.Path()).device, file.Path());
  ASSERT_TRUE(port.Open(true)) << port.LastErrorText();
  EXPECT_EQ(port.OpenedName(), file.Path());
  port.PrepareEvents();  // fails inside, silently

  // No modem status on this device: counts as clear instead of waiting for ever.
  EXPECT_EQ(port.ClearToSend(), std::nullopt);
  LineSettings settings;
  EXPECT_FALSE(port.GetLineSettings(settings));
  EXPECT_FALSE(port.LastErrorText().empty());

  const std::vector<std::uint8_t> bytes = test::PatternBytes(300000);
  EXPECT_TRUE(port.Write(bytes.data(), bytes.size()));
  EXPECT_TRUE(port.Write(bytes.data(), 1));
  port.Close();
  EXPECT_FALSE(port.IsOpen());

  std::vector<std::uint8_t> expected = bytes;
  expected.push_back(bytes[0]);
  EXPECT_EQ(ReadAll(file.Path()), expected);
}

// A file as the device is a capture of one job: emptied at the first open, appended to
// at the second, as the font and table jobs open the port twice.
TEST_F(Win32OsPortOnAFile, HoldsExactlyTheJobsStreamAcrossTwoOpens) {
  file.Write(test::PatternBytes(5000));
  const auto port = MakeSystemOsPort(Settings{});
  ASSERT_TRUE(port->Open(file.Path())) << port->LastErrorText();
  EXPECT_TRUE(port->Write(reinterpret_cast<const std::uint8_t*>("AB"), 2));
  port->Close();
  ASSERT_TRUE(port->Open(file.Path())) << port->LastErrorText();
  EXPECT_TRUE(port->Write(reinterpret_cast<const std::uint8_t*>("CD"), 2));
  port->Close();
  EXPECT_EQ(ReadAll(file.Path()), (std::vector<std::uint8_t>{'A', 'B', 'C', 'D'}));
}

// Another run (here a second thread) waiting for the device gets it only when the job
// is done, not while the job has it closed between two opens.
TEST_F(Win32OsPortOnAFile, TheClaimLastsFromTheFirstOpenUntilTheJobIsDone) {
  const auto tryOpen = [this] {
    bool opened = false;
    std::string error;
    std::thread other([&] {
      const auto port = MakeSystemOsPort(Settings{});
      opened = port->Open(file.Path());
      if (!opened) error = port->LastErrorText();
    });
    other.join();
    return std::make_pair(opened, error);
  };
  auto job = MakeSystemOsPort(Settings{});
  ASSERT_TRUE(job->Open(file.Path())) << job->LastErrorText();
  EXPECT_EQ(tryOpen(), std::make_pair(false, file.Path() + " is in use by another program"));
  job->Close();
  EXPECT_FALSE(tryOpen().first);
  ASSERT_TRUE(job->Open(file.Path())) << job->LastErrorText();
  job->Close();
  job.reset();
  EXPECT_TRUE(tryOpen().first);
}

TEST(Win32OsPort, AFailedOpenGivesTheSystemsMessageForItsCode) {
  const auto port = MakeSystemOsPort(Settings{});
  const std::string missing =
      (std::filesystem::temp_directory_path() / "zelt-no-such-folder" / "device").string();
  EXPECT_FALSE(port->Open(missing));
  EXPECT_FALSE(port->IsOpen());
  EXPECT_EQ(port->LastErrorText(), SystemErrorText(ERROR_PATH_NOT_FOUND));
  EXPECT_NE(port->LastErrorText().find("\r\n"), std::string::npos) << port->LastErrorText();

  const std::uint8_t byte = 0x41;
  EXPECT_FALSE(port->Write(&byte, 1));
  EXPECT_EQ(port->LastErrorText(), SystemErrorText(ERROR_INVALID_HANDLE));
}

TEST(Win32OsPort, NoPrinterInTheRegistryExplainsTheFailedOpen) {
  Settings settings;
  settings.usbVendorIds = {"2D84", "2D85"};
  SystemOsPort port(std::make_unique<Win32OsPort>(settings, std::make_unique<test::MemoryRegistry>()),
                    settings.network);
  EXPECT_EQ(port.FindUsbPrinterPath(), "");
  EXPECT_FALSE(port.Open(""));
  EXPECT_NE(port.LastErrorText().find("no USB printer with vendor id 2D84 or 2D85"), std::string::npos)
      << port.LastErrorText();
}

// The link's own logic on the real Win32 layer, each port entry set to a file.
class TComOnWin32 : public ::testing::Test {
 protected:
  TComOnWin32() {
    context.makeOsPort = [this] { return MakeSystemOsPort(settings); };
    context.prompts = &prompts;
    context.clock = &clock;
  }

  test::TempFile file{std::vector<std::uint8_t>{}};
  Settings settings;
  test::ScriptedClock clock;
  test::ScriptedPrompts prompts;
  LinkContext context;
};

TEST_F(TComOnWin32, ASerialEntryOnADeviceWithoutLineSettingsThrowsTheCodes) {
  settings.portDevices["COM3"] = file.Path();
  TCom link(context);
  try {
    link.Open(3, 100);
    FAIL() << "expected the line settings to be refused";
  } catch (const PortStateError& error) {
    const std::string message = error.what();
    EXPECT_EQ(message.rfind("Set port state fault because ", 0), 0u) << message;
    const std::string last = "\nBaudrate=115200;Parity=0;Data length=8;Stop bits=0";
    ASSERT_GE(message.size(), last.size());
    EXPECT_EQ(message.substr(message.size() - last.size()), last) << message;
  }
}

TEST_F(TComOnWin32, ParallelEntrySendsWithoutLineSettingsOrPrompts) {
  settings.portDevices["LPT1"] = file.Path();
  {
    TCom link(context);
    ASSERT_TRUE(link.Open(kPortLpt1, 100)) << link.LastErrorText();
    EXPECT_TRUE(link.Write("\x1B@\r\n", 4));
    EXPECT_TRUE(link.WriteByte(0x00));
  }
  EXPECT_EQ(ReadAll(file.Path()), (std::vector<std::uint8_t>{0x1B, '@', '\r', '\n', 0x00}));
  EXPECT_EQ(prompts.retryQuestions, 0);
  EXPECT_TRUE(prompts.messages.empty());
}

// --device for the run comes before the settings (it used to be ignored on Windows).
TEST_F(TComOnWin32, TheRunsDeviceComesBeforeTheSettings) {
  test::TempFile other{std::vector<std::uint8_t>{}};
  settings.portDevices["LPT1"] = other.Path();
  settings.runDevices["LPT1"] = file.Path();
  {
    TCom link(context);
    ASSERT_TRUE(link.Open(kPortLpt1, 100)) << link.LastErrorText();
    EXPECT_TRUE(link.Write("OK", 2));
  }
  EXPECT_EQ(ReadAll(file.Path()), (std::vector<std::uint8_t>{'O', 'K'}));
  EXPECT_TRUE(ReadAll(other.Path()).empty());
}

// A USB device set in the settings to a path without the "USB" letters gets the
// "USB not ready" message, and the open still succeeds.
TEST_F(TComOnWin32, AUsbPathWithoutUsbLettersSaysNotReadyAndOpens) {
  settings.portDevices["USB"] = file.Path();
  TCom link(context);
  ASSERT_TRUE(link.Open(kPortUsb, 0)) << link.LastErrorText();
  EXPECT_EQ(link.DeviceName(), file.Path());
  EXPECT_EQ(prompts.messages, std::vector<std::string>{kUsbNotReadyText});
}

}  // namespace
}  // namespace zelt
