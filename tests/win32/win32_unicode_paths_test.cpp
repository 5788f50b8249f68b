/*
 * Checks that paths with Greek and Chinese names, and paths longer than MAX_PATH, survive the trip
 * from UTF-8 to the Windows file calls. The first test only compares the text FilePath yields. The
 * fixture tests write real files through OpenFile under a folder of their own, then read them back
 * with LoadWholeFile or send one through DownloadFontTable to a fake link, whose received bytes
 * are compared. The fixture first makes sure that the ANSI code page cannot hold the names.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/bytes.h"
#include "support/fake_os_port.h"
#include "support/printer_streams.h"
#include "support/recording_transfer_host.h"
#include "transfer/file_loading.h"
#include "transfer/font_jobs.h"
#include "util/file_path.h"
#include "util/win32/utf16_text.h"

namespace zelt {
namespace {

const std::string kOmega = "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1";  // Greek "omega"
const std::string kData = "\xE6\x95\xB0\xE6\x8D\xAE";                   // Chinese "data"

// The names have to be out of reach of the ANSI code page, or these tests show nothing.
bool OutsideAnsiCodePage(const std::string& text) {
  const std::wstring wide = Utf16FromUtf8(text);
  BOOL usedDefault = FALSE;
  char narrow[64];
  // Without WC_NO_BEST_FIT_CHARS a similar-looking letter could stand in for a missing one, and
  // usedDefault would stay FALSE although the name had changed.
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), static_cast<int>(wide.size()), narrow,
                      sizeof narrow, nullptr, &usedDefault);
  return usedDefault != FALSE;
}

TEST(FilePathOnWindows, LongPathsGoUnderThePrefixShortOnesStayAsTheyAre) {
  const std::string segment(100, 's');
  // 100 + 1 + 100 + 1 + 100 + 4 = 306 characters, so each path built on it is past MAX_PATH (260)
  // whatever precedes it.
  const std::string longTail = segment + "\\" + segment + "\\" + segment + ".bin";
  const std::pair<std::string, std::wstring> cases[] = {
      {"C:\\data\\" + kOmega + ".bin", L"C:\\data\\\u03A9\u03BC\u03AD\u03B3\u03B1.bin"},
      {"C:\\data\\" + longTail, L"\\\\?\\C:\\data\\" + Utf16FromUtf8(longTail)},
      {"C:/data/" + segment + "/" + segment + "/" + segment + ".bin",
       L"\\\\?\\C:\\data\\" + Utf16FromUtf8(longTail)},
      {"\\\\server\\share\\" + longTail, L"\\\\?\\UNC\\server\\share\\" + Utf16FromUtf8(longTail)},
      {"\\\\?\\C:\\" + longTail, L"\\\\?\\C:\\" + Utf16FromUtf8(longTail)},
  };
  for (const auto& [given, expected] : cases) EXPECT_EQ(FilePath(given).wstring(), expected) << given;

  // A relative path is counted with the folder it is in.
  const std::wstring relative = FilePath(longTail).wstring();
  EXPECT_EQ(relative.rfind(L"\\\\?\\", 0), 0u);
  EXPECT_TRUE(relative.ends_with(Utf16FromUtf8(longTail)));
}

class UnicodeFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running.
    ASSERT_TRUE(OutsideAnsiCodePage(kOmega) && OutsideAnsiCodePage(kData))
        << "the ANSI code page " << GetACP() << " holds the test's names";
    // The process id keeps runs at the same time out of each other's folder.
    root_ = PathText(std::filesystem::temp_directory_path()) + "\\zelt-unicode-" +
            std::to_string(GetCurrentProcessId());
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(FilePath(root_), ignored);
  }

  // Writes `bytes` to `name` under the test's folder (folders made) and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = root_ + "\\" + name;
    std::filesystem::create_directories(FilePath(path).parent_path());
    std::FILE* file = OpenFile(path, "wb");
    // EXPECT, since ASSERT needs a function that returns void; hence the null check that follows.
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr) return path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
  }

  std::string root_;
};

TEST_F(UnicodeFolders, FilesOutsideTheCodePageAndDeeperThanMaxPathLoadWhole) {
  // 283 UTF-16 units below root_, yet each single name stays under the 255 that a file system
  // commonly allows; only the whole path is too long.
  const std::string deep = kOmega + "\\" + kData + "\\" + std::string(130, 'd') + "\\" +
                           std::string(130, 'e') + "\\" + kOmega + "-" + kData + ".bin";
  const std::string paths[] = {Write(kOmega + "\\" + kData + "\\firmware.bin", "firmware bytes"),
                               Write(deep, "deep bytes")};
  // Counted in UTF-16 units, as Windows counts; the UTF-8 text has more bytes than that.
  ASSERT_GT(Utf16FromUtf8(paths[1]).size(), 300u);
  EXPECT_EQ(LoadWholeFile(paths[0], 1000), test::B("firmware bytes"));
  EXPECT_EQ(LoadWholeFile(paths[1], 1000), test::B("deep bytes"));
  EXPECT_EQ(TableName(paths[1]), kOmega + "-" + kData);
}

// No short name stands in for the folder or the file: the table's header carries the
// file's own name.
TEST_F(UnicodeFolders, ATableFromADeepUnicodeFolderGoesOutUnderItsOwnName) {
  test::FakeLink link;
  test::RecordingTransferHost host(link.context, 3);
  host.chosenFile = Write(
      kData + "\\" + std::string(150, 'd') + "\\" + std::string(150, 'e') + "\\" + kOmega + ".bin", "table");
  ASSERT_EQ(DownloadFontTable(host, 0), JobResult::Done);
  EXPECT_EQ(link.device.AllBytes(), test::B(test::printer::TableFrame('A', kOmega, "table")));
}

}  // namespace
}  // namespace zelt
