/*
 * Tests how settings text becomes a Settings value, how mistakes in it are reported, and which
 * file is read. The first tests pass strings straight to ParseSettings, the next ones give
 * LoadSettingsFile real paths, and the last ones let the environment choose the file through
 * SettingsFilePath and LoadSettings. Failures arrive as a SettingsError whose text starts with the
 * file's path, and nearly the whole wording is compared, so rewording a message means changing the
 * tests too.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>

#include "port/settings.h"
#include "support/scoped_env.h"
#include "support/temp_file.h"

namespace zelt {
namespace {

namespace fs = std::filesystem;

using test::ScopedEnv;

using test::TempFolder;

// Only a label here: ParseSettings gets its text separately, so the file need not exist. The path
// comes back as sourcePath and at the front of error messages.
constexpr const char* kFile = "/home/x/.config/zelt-download-tool/settings.ini";

// The text starts with a UTF-8 byte order mark, which must not spoil the first line. Section names
// and keys match in any case, and port names are stored in upper case. The `;` after a space ends
// the COM1 value, while the `#` inside the COM8 value belongs to the path.
TEST(SettingsTest, ReadsEverySectionWithCommentsBlankLinesAndAnyCase) {
  const Settings settings = ParseSettings(
      "\xEF\xBB\xBF; printer bench\n"
      "\n"
      "  [Ports]  \n"
      "usb = /dev/usb/lp3\n"
      "  com1\t=  /dev/ttyUSB0   ; the adapter\n"
      "Lpt1=/tmp/lp\n"
      "COM8 = /dev/serial/by-id/usb-FTDI_a#b\n"
      "# radio module\n"
      "[usb]\n"
      "vendor_id_1 = 04b8\n"
      "VENDOR_ID_2 = aBcD\n"
      "[radio]\n"
      "password = 0042\n",
      kFile);

  EXPECT_EQ(settings.sourcePath, kFile);
  // Comparing the whole map also catches an entry that should not be there.
  EXPECT_EQ(settings.portDevices,
            (std::map<std::string, std::string>{{"USB", "/dev/usb/lp3"},
                                                {"COM1", "/dev/ttyUSB0"},
                                                {"LPT1", "/tmp/lp"},
                                                {"COM8", "/dev/serial/by-id/usb-FTDI_a#b"}}));
  EXPECT_EQ(settings.usbVendorIds.first, "04B8");
  EXPECT_EQ(settings.usbVendorIds.second, "ABCD");
  // The password stays text, since as a number it would lose its leading zeros.
  EXPECT_EQ(settings.radioPassword, "0042");
}

// The window's section is kept as written, for the window to check: any key, in order.
TEST(SettingsTest, KeepsTheProductionLineSectionForTheWindow) {
  // The key `printer` occurs twice and both entries must survive, so the section is a sequence and
  // not a map. Keys are put in lower case, values keep their wording.
  const Settings settings = ParseSettings(
      "[line]\n"
      "Job = recipe\n"
      "printer = left COM1 /dev/ttyUSB0\n"
      "printer = right COM2\n"
      "[radio]\n"
      "password = 0042\n",
      kFile);
  ASSERT_EQ(settings.productionLine.size(), 3U);
  EXPECT_EQ(settings.productionLine[0].key, "job");
  EXPECT_EQ(settings.productionLine[0].value, "recipe");
  EXPECT_EQ(settings.productionLine[2].value, "right COM2");
  // Lines count from 1 and include the section header: [line] is 1, Job is 2, and the two printers
  // are 3 and 4.
  EXPECT_EQ(settings.productionLine[2].line, 4);
  EXPECT_EQ(settings.radioPassword, "0042");
}

// An empty text is valid and not an error; sections that are absent leave their defaults in place.
TEST(SettingsTest, EmptyTextGivesDefaults) {
  const Settings settings = ParseSettings("", kFile);
  EXPECT_TRUE(settings.portDevices.empty());
  EXPECT_EQ(settings.usbVendorIds.first, DefaultUsbVendorIds().first);
  EXPECT_EQ(settings.usbVendorIds.second, DefaultUsbVendorIds().second);
  EXPECT_EQ(settings.radioPassword, "");
}

struct MalformedCase {
  const char* text;
  std::string message;  // the whole message after "<file>:"
};

TEST(SettingsTest, MalformedInputNamesFileLineAndKey) {
  const MalformedCase cases[] = {
      {"[usb]\n\n; ids\nvendor_id_1 = XYZ\n",
       "4: [usb] vendor_id_1: expected four hexadecimal digits, got 'XYZ'"},
      {"[usb]\nvendor_id_2 = 12345\n", "2: [usb] vendor_id_2: expected four hexadecimal digits, got '12345'"},
      {"[usb]\nvendor = 1234\n", "2: [usb] vendor: unknown key (known: vendor_id_1, vendor_id_2)"},
      {"[ports]\nCOM9 = /dev/ttyS8\n",
       "2: [ports] COM9: unknown port entry (known: USB, LPT1, COM1, COM2, COM3, COM4, COM5, "
       "COM6, COM7, COM8)"},
      {"[ports]\nCOM1 =\n", "2: [ports] COM1: expected a device path, got nothing"},
      {"[ports]\n/dev/ttyS0\n", "2: expected 'key = value', got '/dev/ttyS0'"},
      {"[ports]\n= /dev/ttyS0\n", "2: expected a key before '=', got '= /dev/ttyS0'"},
      {"[radio]\npassword = 12a4\n", "2: [radio] password: expected four decimal digits"},
      {"[radio]\nchannel = 25\n", "2: [radio] unknown key (known: password)"},
      {"[serial]\n", "1: unknown section [serial] (known: [ports], [usb], [radio], [network], [line])"},
      {"[ports\n", "1: expected '[section]', got '[ports'"},
      {"COM1 = /dev/ttyS0\n",
       "1: COM1: a setting outside any section (start with [ports], [usb] or [radio])"},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseSettings(c.text, kFile);
      // This records the failure without leaving the loop, so the remaining cases still run. An
      // exception of another type is not caught below and fails the test.
      ADD_FAILURE() << "no SettingsError";
    } catch (const SettingsError& error) {
      EXPECT_EQ(error.what(), std::string(kFile) + ":" + c.message);
    }
  }
}

// Nothing of a [radio] line is quoted back but a known key: a mistyped line may well
// be the password. Other lines are quoted as a short, printable excerpt only.
TEST(SettingsTest, MessagesNeverRepeatTheRadioSectionAndQuoteOtherLinesShortAndPrintable) {
  const std::string longLine(5 * 1024 * 1024, 'A');
  // A line without `=` that starts with the known key names that key but not what follows it. An
  // unknown key is not quoted either, as in `9876 = `, where the key itself could be the password.
  // In the other sections control and non-ASCII bytes appear as \x and two hex digits, and the
  // last case is cut after 32 characters, from 0 to v, with three dots added.
  const MalformedCase cases[] = {
      {"[radio]\npassword 9876\n", "2: [radio] password: expected 'password = value'"},
      {"[radio]\nPassword\t9876\n", "2: [radio] password: expected 'password = value'"},
      {"[radio]\npassword = 12345\n", "2: [radio] password: expected four decimal digits"},
      {"[radio]\npassword = \"9876\"\n", "2: [radio] password: expected four decimal digits"},
      {"[radio]\n98a7\n", "2: [radio] expected 'key = value'"},
      {"[radio]\n\"9876\"\n", "2: [radio] expected 'key = value'"},
      {"[radio]\n9876 = \n", "2: [radio] unknown key (known: password)"},
      {"[radio]\n= 9876\n", "2: [radio] expected a key before '='"},
      {"[ports]\n\x01\x1b[31mred\x1b[0m\xff\n",
       "2: expected 'key = value', got '\\x01\\x1B[31mred\\x1B[0m\\xFF'"},
      {"[usb]\nvendor_id_1 = \x1b]0;title\x07\n",
       "2: [usb] vendor_id_1: expected four hexadecimal digits, got '\\x1B]0;title\\x07'"},
      {"[ports]\n0123456789abcdefghijklmnopqrstuvwxyz\n",
       "2: expected 'key = value', got '0123456789abcdefghijklmnopqrstuv...'"},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseSettings(c.text, kFile);
      ADD_FAILURE() << "no SettingsError";
    } catch (const SettingsError& error) {
      EXPECT_EQ(error.what(), std::string(kFile) + ":" + c.message);
    }
  }
  // The long text stands in turn as a line without `=`, as a value, as a key and as an unclosed
  // section header, since each of these is reported by a different message.
  for (const std::string& text : {"[ports]\n" + longLine + "\n", "[usb]\nvendor_id_2 = " + longLine + "\n",
                                  "[ports]\n" + longLine + " = /dev/ttyS0\n", "[" + longLine + "\n"}) {
    try {
      ParseSettings(text, kFile);
      ADD_FAILURE() << "no SettingsError";
    } catch (const SettingsError& error) {
      // The limit leaves room for the path, the list of known names and a short excerpt, but not
      // for a line of 5 MiB. The cut at 300 keeps a failing test from printing that line.
      EXPECT_LT(std::string(error.what()).size(), 250u) << std::string(error.what()).substr(0, 300);
    }
  }
}

TEST(SettingsTest, MissingFileMeansDefaultsAndUnreadableFileIsAnError) {
  TempFolder folder;
  const Settings missing = LoadSettingsFile((folder.path() / "none.ini").string());
  // An empty sourcePath tells the caller that no file was read and the defaults apply.
  EXPECT_EQ(missing.sourcePath, "");
  EXPECT_TRUE(missing.portDevices.empty());

  const std::string path = folder.Write("settings.ini", "[ports]\nCOM2 = /dev/ttyACM0\n");
  const Settings loaded = LoadSettingsFile(path);
  EXPECT_EQ(loaded.sourcePath, path);
  EXPECT_EQ(loaded.portDevices.at("COM2"), "/dev/ttyACM0");

  // Root reads any file, so a folder stands in for a file that exists but cannot be read.
  const std::string unreadable = folder.path().string();
  // The inner catch checks the text and throws the same error on, so that EXPECT_THROW still sees
  // its type.
  EXPECT_THROW(
      {
        try {
          LoadSettingsFile(unreadable);
        } catch (const SettingsError& error) {
          EXPECT_EQ(std::string(error.what()).rfind(unreadable + ": cannot read", 0), 0u) << error.what();
          throw;
        }
      },
      SettingsError);
}

// Anything but a missing file or a regular one that reads is an error naming the file
// and the reason; nothing blocks (a FIFO without a writer would block an open for ever).
TEST(SettingsTest, ASettingsPathThatCannotBeReadIsRefusedWithTheReason) {
  // Each path fails at a different point. The FIFO and /dev/null exist but are the wrong kind of
  // file, /proc/self/mem passes as a regular file and fails only when read, and the last path uses
  // a plain file as a folder. That last one must not count as a missing file, which would quietly
  // give defaults.
  TempFolder folder;
  const std::string fifo = (folder.path() / "fifo.ini").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {folder.path().string(), "it is a folder"},
      {fifo, "it is a FIFO, not a regular file"},
      {"/dev/null", "it is not a regular file"},
      {"/proc/self/mem", "Input/output error"},  // a regular file whose read fails
      {folder.Write("file", "x") + "/settings.ini", "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Loading runs on its own thread so that a blocked open shows up as a timeout after five
    // seconds instead of hanging the whole test.
    auto load = std::async(std::launch::async, [&] {
      try {
        LoadSettingsFile(c.path);
        return std::string("no SettingsError");
      } catch (const SettingsError& error) {
        return std::string(error.what());
      }
    });
    if (load.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "blocked";
      // A writer that comes and goes lets the blocked open, and then the read, end.
      const int writer = open(c.path.c_str(), O_WRONLY | O_NONBLOCK);
      // With O_NONBLOCK, opening a FIFO for writing fails at once when nobody is reading it, so
      // there may be no descriptor to close.
      if (writer >= 0) close(writer);
      // The thread uses `c` by reference and the future from std::async waits in its destructor,
      // so the load has to end before the loop moves on.
      load.wait();
      continue;
    }
    // The thread returns a text in both outcomes, so a load that wrongly succeeds shows up here as
    // a plain mismatch.
    EXPECT_EQ(load.get(), c.path + ": cannot read the settings file: " + c.reason);
  }
}

TEST(SettingsTest, FilePathFollowsZeltConfigThenXdgConfigHomeThenHome) {
  // HOME is set during the whole test, so the first two results also show that the other variables
  // go before it.
  ScopedEnv home("HOME", "/home/tester");
  {
    // ZELT_CONFIG names the file itself, whereas XDG_CONFIG_HOME names a folder to which the
    // tool's own folder and file name are added.
    ScopedEnv config("ZELT_CONFIG", "/etc/zelt/bench.ini");
    ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(SettingsFilePath(), "/etc/zelt/bench.ini");
  }
  // Unset for the rest of the test, because a value from the host would win over the cases that
  // follow.
  ScopedEnv config("ZELT_CONFIG", nullptr);
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(SettingsFilePath(), "/xdg/zelt-download-tool/settings.ini");
  }
  {
    // A relative folder is passed over as if the variable were unset, and the path falls back to
    // HOME.
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(SettingsFilePath(), "/home/tester/.config/zelt-download-tool/settings.ini");
  }
  ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(SettingsFilePath(), "/home/tester/.config/zelt-download-tool/settings.ini");
}

TEST(SettingsTest, LoadSettingsReadsTheFileZeltConfigNames) {
  TempFolder folder;
  const std::string path = folder.Write("bench.ini", "[radio]\npassword = 9876\n[usb]\nvendor_id_1 = G000\n");
  ScopedEnv config("ZELT_CONFIG", path.c_str());
  try {
    LoadSettings();
    ADD_FAILURE() << "no SettingsError";
  } catch (const SettingsError& error) {
    EXPECT_EQ(error.what(), path + ":4: [usb] vendor_id_1: expected four hexadecimal digits, got 'G000'");
  }
  // The same path is written again, so ZELT_CONFIG still points to it. The second LoadSettings has
  // to read the file afresh to see the corrected text.
  folder.Write("bench.ini", "[radio]\npassword = 9876\n");
  EXPECT_EQ(LoadSettings().radioPassword, "9876");
}

}  // namespace
}  // namespace zelt
