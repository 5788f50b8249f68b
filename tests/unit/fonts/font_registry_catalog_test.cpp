/*
 * Checks how registry values become a sorted list of TrueType font entries. The tests fill an
 * in-memory registry under one or both of two keys and then list it, mostly through one helper
 * that builds the catalog and another that keeps just the names. A listing has three ends: a list,
 * which may be empty, no value when neither key exists, or an exception when a value has the wrong
 * type. Sizes come from files on disk, so one test also builds a font folder of its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <locale>
#include <random>

#include "fonts/registry_font_catalog.h"
#include "support/memory_registry.h"

namespace zelt {
namespace {

namespace fs = std::filesystem;

// This key is tried first; the one below is read only when this one does not exist.
const std::string kNt = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
const std::string k9x = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Fonts";

// Keeps the order of the list, so one comparison checks both which fonts were taken and how they
// were sorted.
std::vector<std::string> Names(const std::vector<FontEntry>& entries) {
  std::vector<std::string> names;
  for (const FontEntry& entry : entries) names.push_back(entry.name);
  return names;
}

// The ASSERT macros need a function that returns void, so a missing list is recorded with EXPECT
// and an empty one handed back. The classic locale keeps the sort order the same on every machine.
std::vector<FontEntry> ListOf(const Registry& registry, const std::string& windowsDirectory = "C:\\WINDOWS") {
  RegistryFontCatalog catalog(registry, windowsDirectory, std::locale::classic());
  const auto entries = catalog.List();
  EXPECT_TRUE(entries.has_value());
  return entries.value_or(std::vector<FontEntry>{});
}

// Two tests decide: the value's name must contain "TrueType" in just that case, and its data must
// contain "ttf" in any case with no folder or drive in front. So "cambria.ttc" fails the second
// test although its name passes the first.
TEST(RegistryFontCatalog, ListsOnlyTrueTypeEntriesWithABareTtfFile) {
  test::MemoryRegistry registry;
  registry.SetString(kNt, "Arial (TrueType)", "ARIAL.TTF");
  registry.SetString(kNt, "Mixed (TrueType)", "mixed.TtF");
  registry.SetString(kNt, "Wingdings TrueType", "wingding.ttf");  // no brackets: still TrueType
  registry.SetString(kNt, "Segoe UI (OpenType)", "segoeui.ttf");  // name lacks "TrueType"
  registry.SetString(kNt, "Small (truetype)", "small.ttf");       // the name test keeps case
  registry.SetString(kNt, "Cambria & Cambria Math (TrueType)", "cambria.ttc");
  registry.SetString(kNt, "Courier 10,12,15", "COURE.FON");
  registry.SetString(kNt, "Pathed (TrueType)", "C:\\Fonts\\pathed.ttf");
  registry.SetString(kNt, "Drive (TrueType)", "D:drive.ttf");
  registry.SetString(kNt, "Named TTF-ish (TrueType)", "attfont.fot");  // "TTF" anywhere counts

  const auto entries = ListOf(registry);
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"Arial (TrueType)", "Mixed (TrueType)",
                                                      "Named TTF-ish (TrueType)", "Wingdings TrueType"}));
  EXPECT_EQ(entries[0].fileName, "ARIAL.TTF");
  EXPECT_EQ(entries[0].path, "C:\\WINDOWS\\Fonts\\ARIAL.TTF");
  EXPECT_EQ(entries[0].size, -1) << "a file that will not open";
}

// A plain byte comparison would put all capitals first and "apple" last. Ignoring case, "Banana"
// comes before "BOOK" because a sorts before o.
TEST(RegistryFontCatalog, SortsNamesIgnoringCase) {
  test::MemoryRegistry registry;
  for (const char* name : {"Banana (TrueType)", "arial Black (TrueType)", "Arial (TrueType)",
                           "apple (TrueType)", "BOOK (TrueType)"}) {
    // All five share one file, which shows that entries are not merged by file name.
    registry.SetString(kNt, name, "f.ttf");
  }
  EXPECT_EQ(Names(ListOf(registry)),
            (std::vector<std::string>{"apple (TrueType)", "Arial (TrueType)", "arial Black (TrueType)",
                                      "Banana (TrueType)", "BOOK (TrueType)"}));
}

TEST(RegistryFontCatalog, ReadsTheSecondKeyOnlyWhenTheFirstIsMissing) {
  test::MemoryRegistry both;
  both.SetString(kNt, "First (TrueType)", "first.ttf");
  both.SetString(k9x, "Second (TrueType)", "second.ttf");
  EXPECT_EQ(Names(ListOf(both)), std::vector<std::string>{"First (TrueType)"});

  test::MemoryRegistry emptyFirst;  // an empty first key still wins
  emptyFirst.AddKey(kNt);
  emptyFirst.SetString(k9x, "Second (TrueType)", "second.ttf");
  EXPECT_TRUE(ListOf(emptyFirst).empty());

  test::MemoryRegistry onlySecond;
  onlySecond.SetString(k9x, "Second (TrueType)", "second.ttf");
  EXPECT_EQ(Names(ListOf(onlySecond)), std::vector<std::string>{"Second (TrueType)"});

  test::MemoryRegistry none;
  // The parent key exists but neither font key does. That gives no value, unlike the empty list
  // from the key without values above.
  none.AddKey("SOFTWARE\\Microsoft");
  EXPECT_FALSE(RegistryFontCatalog(none, "C:\\WINDOWS", std::locale::classic()).List().has_value());
}

TEST(RegistryFontCatalog, AValueThatIsNotAStringStopsTheListing) {
  test::MemoryRegistry registry;
  registry.SetString(kNt, "Arial (TrueType)", "arial.ttf");
  registry.SetInteger(kNt, "Broken", 7);  // not even a font entry: every value is read
  RegistryFontCatalog catalog(registry, "C:\\WINDOWS", std::locale::classic());
  try {
    catalog.List();
    // FAIL records the failure and returns; it does not throw, so the catch below cannot swallow
    // it.
    FAIL() << "no error";
  } catch (const RegistryError& error) {
    EXPECT_STREQ(error.what(), "Invalid data type for 'Broken'");
  }
}

TEST(RegistryFontCatalog, SizesComeFromTheFontFolderOfTheWindowsDirectory) {
  // The font folder of the Windows directory "<tmp>/win" is "<tmp>/win\Fonts\": on
  // Windows the folder win/Fonts, elsewhere a name prefix "win\Fonts\" in <tmp>, where a
  // backslash is an ordinary file name character.
  const fs::path folder =
      fs::temp_directory_path() / ("zelt-font-registry-" + std::to_string(std::random_device{}()));
  // A file stream does not create folders, so on Windows win/Fonts must exist before the files are
  // written.
  fs::create_directories(folder / "win" / "Fonts");
  // The temporary stream closes at the end of the statement, so all 1300 bytes are in the file
  // before the listing asks for its size.
  std::ofstream(folder / "win\\Fonts\\present.ttf", std::ios::binary) << std::string(1300, 'x');
  std::ofstream(folder / "win\\Fonts\\empty.ttf", std::ios::binary);

  test::MemoryRegistry registry;
  registry.SetString(kNt, "Present (TrueType)", "present.ttf");
  registry.SetString(kNt, "Empty (TrueType)", "empty.ttf");
  registry.SetString(kNt, "Missing (TrueType)", "missing.ttf");
  const auto entries = ListOf(registry, (folder / "win").string());
  // The sizes are already in the entries, so the folder can go now. Doing it before the checks
  // means that a failed ASSERT leaves nothing behind.
  fs::remove_all(folder);

  ASSERT_EQ(entries.size(), 3u);
  // Sorted by name the entries are Empty, Missing, Present. An empty file has size 0, while -1
  // marks one that cannot be opened.
  EXPECT_EQ(entries[0].size, 0);
  EXPECT_EQ(entries[1].size, -1);
  EXPECT_EQ(entries[2].size, 1300);
  EXPECT_EQ(entries[2].path, (folder / "win").string() + "\\Fonts\\present.ttf");
  EXPECT_EQ(FontFolder("C:\\WINDOWS"), "C:\\WINDOWS\\Fonts\\");
}

}  // namespace
}  // namespace zelt
