/*
 * Checks the font list that comes from fontconfig, using copies of real DejaVu fonts. Each fixture
 * test gets a fresh temporary folder and a configuration that points to it, so the fonts installed
 * on the machine do not show up in the results. One test lists the configured folder, another
 * makes an entry straight from a file outside it, and a last one checks the file name rule alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "fonts/posix/fontconfig_catalog.h"
#include "support/test_paths.h"

namespace zelt {
namespace {

namespace fs = std::filesystem;

const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";  // fonts-dejavu-core

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, since an empty text is found at every
// position.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A folder of a few fonts under names that show the extension cases, and a fonts.conf
// that names only that folder and a cache inside the temporary folder.
class FontconfigFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, but TearDown still runs, at that point with an
    // empty root.
    ASSERT_TRUE(fs::exists(kDejaVu / "DejaVuSans.ttf")) << "install fonts-dejavu-core (scripts/setup.sh)";
    root = fs::temp_directory_path() / ("zelt-fontconfig-" + std::to_string(std::random_device{}()));
    fonts = root / "fonts";
    fs::create_directories(fonts);
    fs::create_directories(root / "other");
    fs::copy_file(kDejaVu / "DejaVuSans.ttf", fonts / "DejaVuSans.ttf");
    fs::copy_file(kDejaVu / "DejaVuSerif-Bold.ttf", fonts / "SERIFBOLD.TTF");
    fs::copy_file(kDejaVu / "DejaVuSans-Oblique.ttf", fonts / "oblique.TtF");
    fs::copy_file(kDejaVu / "DejaVuSansMono.ttf", fonts / "mono.otf");  // not a .ttf name
    fs::copy_file(kDejaVu / "DejaVuSerif.ttf", root / "other" / "uninstalled.ttf");
    std::ofstream(root / "other" / "notafont.ttf") << "plain text";

    std::ifstream in(std::string(test::FixturesFolder()) + "/fonts/fonts.conf.in");
    std::stringstream text;
    text << in.rdbuf();
    config = root / "fonts.conf";
    // The inner call fills in the font folder and the outer one the cache folder. The stream
    // closes at the end of the statement, so the file is complete before fontconfig reads it.
    std::ofstream(config) << Replace(Replace(text.str(), "@FONT_DIR@", fonts.string()), "@CACHE_DIR@",
                                     (root / "cache").string());
  }
  void TearDown() override {
    // With an error code remove_all does not throw, so a failed clean-up does not fail the test.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  fs::path root, fonts, config;
};

TEST_F(FontconfigFixture, ListsTheTtfFilesOfTheConfiguredFolderSorted) {
  const auto catalog = FontconfigCatalog::FromConfigFile(config.string(), std::locale::classic());
  const auto entries = catalog->List();
  ASSERT_TRUE(entries.has_value());
  // The folder holds four fonts; mono.otf is left out for its extension although its content is a
  // TrueType font.
  ASSERT_EQ(entries->size(), 3u);

  EXPECT_EQ((*entries)[0].name, "DejaVu Sans (TrueType)");
  EXPECT_EQ((*entries)[0].fileName, "DejaVuSans.ttf");
  EXPECT_EQ((*entries)[0].path, (fonts / "DejaVuSans.ttf").string());
  EXPECT_EQ((*entries)[0].size, static_cast<std::int64_t>(fs::file_size(kDejaVu / "DejaVuSans.ttf")));
  EXPECT_EQ((*entries)[1].name, "DejaVu Sans Oblique (TrueType)");
  EXPECT_EQ((*entries)[1].fileName, "oblique.TtF");
  // The name is made from the font's own family and style, not from its file, so SERIFBOLD.TTF is
  // listed as DejaVu Serif Bold. A regular style is not named, as the first entry shows.
  EXPECT_EQ((*entries)[2].name, "DejaVu Serif Bold (TrueType)");
  EXPECT_EQ((*entries)[2].fileName, "SERIFBOLD.TTF");
  EXPECT_EQ(FindFontEntry(*entries, "DejaVu Serif Bold (TrueType)")->path,
            (fonts / "SERIFBOLD.TTF").string());
  EXPECT_FALSE(FindFontEntry(*entries, "DejaVu Sans Mono (TrueType)").has_value());
}

// The entry is read from the file itself, so the font need not be in the configured folder.
TEST_F(FontconfigFixture, MakesTheEntryOfAFileThatIsNotInstalled) {
  const FontEntry entry = TrueTypeFileEntry((root / "other" / "uninstalled.ttf").string());
  EXPECT_EQ(entry.name, "DejaVu Serif (TrueType)");
  EXPECT_EQ(entry.fileName, "uninstalled.ttf");
  EXPECT_EQ(entry.size, static_cast<std::int64_t>(fs::file_size(kDejaVu / "DejaVuSerif.ttf")));

  // Each file fails for a different reason: a real font with the wrong extension, a right
  // extension on plain text, and no file at all.
  EXPECT_THROW(TrueTypeFileEntry((fonts / "mono.otf").string()), FontFileError);
  EXPECT_THROW(TrueTypeFileEntry((root / "other" / "notafont.ttf").string()), FontFileError);
  EXPECT_THROW(TrueTypeFileEntry((root / "other" / "missing.ttf").string()), FontFileError);
}

// Only the name is looked at; none of these files has to exist. The extension must come last and
// after a dot, so "a.ttf.bak" and a bare "ttf" are both refused.
TEST(FontconfigCatalog, TrueTypeExtensionInAnyCase) {
  for (const char* yes : {"a.ttf", "/x/B.TTF", "c.tTf"}) EXPECT_TRUE(HasTrueTypeExtension(yes)) << yes;
  for (const char* no : {"a.otf", "a.ttc", "ttf", "a.ttf.bak", ""})
    EXPECT_FALSE(HasTrueTypeExtension(no)) << no;
}

}  // namespace
}  // namespace zelt
