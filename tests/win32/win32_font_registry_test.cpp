/*
 * Runs the registry font catalog on the real font key of Windows. Each test adds its own values
 * through a guard object that deletes them at the end, lists the fonts, and looks up its own
 * entries by name, since the system's fonts share the list. Where a size or the contents matter, a
 * small file is put into the Fonts folder first. One test goes on to download a listed font over a
 * fake link and compares the bytes sent. The tests need the right to write to that key and fail
 * without it.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fonts/registry_font_catalog.h"
#include "support/bytes.h"
#include "support/fake_os_port.h"
#include "support/printer_streams.h"
#include "support/recording_transfer_host.h"
#include "transfer/font_jobs.h"
#include "util/file_path.h"
#include "util/win32/utf16_text.h"
#include "util/win32/win32_registry.h"

namespace zelt {
namespace {

constexpr const char* kFontsKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

// On success the call returns the length without the closing NUL, so the view covers just the
// path.
std::string WindowsDirectory() {
  wchar_t buffer[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
  return Utf8FromUtf16(std::wstring_view(buffer, length));
}

// Values the test adds to the system's font key next to the fonts already there, and
// removes again.
class FontKeyValues {
 public:
  // A refused open does not throw but leaves `key_` null, which also tells the destructor to do
  // nothing. Tests must assert ok() before they set a value.
  FontKeyValues() {
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFontsKey, 0, KEY_ALL_ACCESS, &key_) != ERROR_SUCCESS) {
      key_ = nullptr;
    }
  }
  ~FontKeyValues() {
    if (key_ == nullptr) return;
    // The handle is still needed for these deletes, so it is closed last.
    for (const std::string& name : names_) RegDeleteValueW(key_, Utf16FromUtf8(name).c_str());
    RegCloseKey(key_);
  }
  FontKeyValues(const FontKeyValues&) = delete;
  FontKeyValues& operator=(const FontKeyValues&) = delete;

  bool ok() const { return key_ != nullptr; }
  // Name and file as UTF-8, written through the wide call as a font installer would.
  void Set(const std::string& name, const std::string& file) {
    // Noted before the write, whose status is not checked; deleting a name that was never written
    // does no harm.
    names_.push_back(name);
    const std::wstring data = Utf16FromUtf8(file);
    // The size is in bytes and includes the closing NUL: "zeltwinetest.ttf" has 16 characters, so
    // (16 + 1) * 2 = 34.
    RegSetValueExW(key_, Utf16FromUtf8(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  }
  void SetBinary(const std::string& name) {
    names_.push_back(name);
    const BYTE bytes[] = {1, 2};
    RegSetValueExW(key_, Utf16FromUtf8(name).c_str(), 0, REG_BINARY, bytes, sizeof bytes);
  }

 private:
  HKEY key_ = nullptr;
  std::vector<std::string> names_;
};

// The pointer leads into `entries`, so it is good only while that vector lives unchanged. The name
// must match in case too; null means not listed.
const FontEntry* Find(const std::vector<FontEntry>& entries, const std::string& name) {
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [&](const FontEntry& entry) { return entry.name == name; });
  return found == entries.end() ? nullptr : &*found;
}

TEST(FontListOnTheRegistry, ListsQualifyingEntriesInCaseInsensitiveOrderWithSizes) {
  FontKeyValues values;
  ASSERT_TRUE(values.ok());
  const std::string folder = WindowsDirectory() + "\\Fonts\\";
  const std::string fontFile = folder + "zeltwinetest.ttf";
  std::filesystem::create_directories(folder);
  { std::ofstream(fontFile, std::ios::binary) << std::string(1234, 'x'); }

  // The first two must be listed, the second although its file does not exist. The other three
  // must be left out: an OpenType label, a file given with its folder, and a .ttc file.
  values.Set("Zelt Wine Sans (TrueType)", "zeltwinetest.ttf");
  values.Set("zelt wine lower (TrueType)", "ZELTWINEMISSING.TTF");
  values.Set("Zelt Wine Open (OpenType)", "zeltwinetest.ttf");
  values.Set("Zelt Wine Path (TrueType)", "C:\\fonts\\zeltwinetest.ttf");
  values.Set("Zelt Wine Collection (TrueType)", "zeltwine.ttc");

  const Win32Registry registry;
  RegistryFontCatalog catalog(registry, WindowsDirectory(), std::locale::classic());
  const auto entries = catalog.List();
  // The sizes are already held in the entries, so the file can go before the first ASSERT, which
  // would leave it behind if it ended the test.
  std::filesystem::remove(fontFile);
  ASSERT_TRUE(entries.has_value());

  const FontEntry* sans = Find(*entries, "Zelt Wine Sans (TrueType)");
  const FontEntry* lower = Find(*entries, "zelt wine lower (TrueType)");
  ASSERT_NE(sans, nullptr);
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(sans->fileName, "zeltwinetest.ttf");
  EXPECT_EQ(sans->size, 1234);
  // A font whose file is missing stays in the list, with -1 as its size.
  EXPECT_EQ(lower->size, -1);
  // Both point into the same vector, so comparing the pointers compares positions. By plain byte
  // values 'Z' (0x5A) would come before 'z' (0x7A); without regard to case, the "l" of "lower"
  // against the "s" of "Sans" decides.
  EXPECT_LT(lower, sans) << "\"zelt wine lower\" sorts before \"Zelt Wine Sans\"";
  EXPECT_EQ(Find(*entries, "Zelt Wine Open (OpenType)"), nullptr);
  EXPECT_EQ(Find(*entries, "Zelt Wine Path (TrueType)"), nullptr);
  EXPECT_EQ(Find(*entries, "Zelt Wine Collection (TrueType)"), nullptr);
}

// A font whose name and file are outside the ANSI code page is listed under its own
// name, and its entry goes out to the printer as UTF-8.
TEST(FontListOnTheRegistry, ANameOutsideTheAnsiCodePageIsListedAndSent) {
  FontKeyValues values;
  ASSERT_TRUE(values.ok());
  const std::string name = "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 \xE6\x95\xB0\xE6\x8D\xAE (TrueType)";
  const std::string file = "zelt-\xCF\x89\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1.ttf";
  const std::string path = WindowsDirectory() + "\\Fonts\\" + file;
  std::filesystem::create_directories(FilePath(path).parent_path());
  { std::ofstream(FilePath(path), std::ios::binary) << "glyphs"; }
  values.Set(name, file);

  const Win32Registry registry;
  RegistryFontCatalog catalog(registry, WindowsDirectory(), std::locale::classic());
  const auto entries = catalog.List();
  ASSERT_TRUE(entries.has_value());
  const FontEntry* entry = Find(*entries, name);
  ASSERT_NE(entry, nullptr) << "the font vanished from the list";
  EXPECT_EQ(entry->fileName, file);
  EXPECT_EQ(entry->size, 6);

  test::FakeLink link;
  test::RecordingTransferHost host(link.context, 3);
  EXPECT_EQ(DownloadTrueTypeFont(host, {entry->name, entry->path}, 2), JobResult::Done);
  // Removed only now, unlike in the test above, because the download sends the file's contents,
  // the "glyphs" expected in the frame below.
  std::filesystem::remove(FilePath(path));
  EXPECT_EQ(link.device.AllBytes(), test::B(test::printer::FontFrame('C', name, "glyphs")));
}

// One value of the wrong type makes the whole call throw, so the caller gets none of the good
// entries either. The message names the value at fault.
TEST(FontListOnTheRegistry, AValueThatIsNoStringStopsTheListWithTheRegistryError) {
  FontKeyValues values;
  ASSERT_TRUE(values.ok());
  values.SetBinary("Zelt Wine Binary (TrueType)");
  const Win32Registry registry;
  RegistryFontCatalog catalog(registry, WindowsDirectory(), std::locale::classic());
  try {
    catalog.List();
    FAIL() << "expected a registry error";
  } catch (const RegistryError& error) {
    EXPECT_STREQ(error.what(), "Invalid data type for 'Zelt Wine Binary (TrueType)'");
  }
}

}  // namespace
}  // namespace zelt
