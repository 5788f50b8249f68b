#include "app/core/bench_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_file.h"

namespace zelt::app {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

BenchChoice EveryOption() {
  BenchChoice choice;
  choice.printers = {{"left", "COM1", "/dev/ttyUSB0", ""}, {"right", "COM2", "", ""}};
  choice.job = WindowJob::FontTable;
  choice.file = "/srv/codes.tbl";
  choice.slot = 3;
  choice.chunkSize = 1024;
  choice.station = true;
  choice.runsRecipe = true;
  choice.recipe = "/srv/bench b.toml";
  choice.retries = {4, 2.5};
  choice.logDir = "/var/log/zelt";
  choice.dashboard = {true, "0.0.0.0:8080", "secret-token-42"};
  return choice;
}

// What the window chose comes back as it was, from the file the settings parser reads,
// with every other section kept and the token never written.
TEST(BenchSettings, AChoiceComesBackFromTheSettingsFileWithoutItsToken) {
  test::TempFolder folder;
  const std::string path = folder.Write("settings.ini",
                                        "; my bench\n[ports]\nCOM1 = /dev/ttyUSB0\n\n[line]\njob = init\n"
                                        "printer = old COM3\n[radio]\npassword = 0042\n");
  const BenchChoice chosen = EveryOption();
  ASSERT_EQ(KeepBenchChoice(path, chosen), "");

  const std::string text = ReadText(path);
  EXPECT_EQ(text.find("secret-token-42"), std::string::npos) << text;
  EXPECT_EQ(text.find("old COM3"), std::string::npos) << text;
  EXPECT_EQ(text.rfind("; my bench\n[ports]\nCOM1 = /dev/ttyUSB0\n\n[radio]\npassword = 0042\n\n[line]\n", 0),
            0U)
      << text;
  const Settings settings = LoadSettingsFile(path);
  EXPECT_EQ(settings.radioPassword, "0042");
  const KeptBenchChoice kept = ReadKeptBenchChoice(settings);
  EXPECT_TRUE(kept.problems.empty()) << kept.problems.front();
  const BenchChoice& back = kept.choice;
  ASSERT_EQ(back.printers.size(), 2U);
  EXPECT_EQ(back.printers[0].label, "left");
  EXPECT_EQ(back.printers[0].device, "/dev/ttyUSB0");
  EXPECT_EQ(back.printers[1].entry, "COM2");
  EXPECT_EQ(back.job, chosen.job);
  EXPECT_EQ(back.file, chosen.file);
  EXPECT_EQ(back.slot, 3);
  EXPECT_EQ(back.chunkSize, 1024);
  EXPECT_TRUE(back.station);
  EXPECT_TRUE(back.runsRecipe);
  EXPECT_EQ(back.recipe, chosen.recipe);
  EXPECT_EQ(back.retries.retries, 4);
  EXPECT_EQ(back.retries.delaySeconds, 2.5);
  EXPECT_EQ(back.logDir, chosen.logDir);
  EXPECT_TRUE(back.dashboard.serve);
  EXPECT_EQ(back.dashboard.address, "0.0.0.0:8080");
  EXPECT_EQ(back.dashboard.token, "");

  // Kept again: one [line] section, not two.
  ASSERT_EQ(KeepBenchChoice(path, BenchChoice{}), "");
  const std::string again = ReadText(path);
  EXPECT_EQ(again.find("[line]"), again.rfind("[line]")) << again;
  EXPECT_FALSE(ReadKeptBenchChoice(LoadSettingsFile(path)).choice.station);
}

TEST(BenchSettings, AMissingFileAndItsFolderAreMade) {
  test::TempFolder folder;
  const fs::path path = folder.path() / "config" / "zelt-download-tool" / "settings.ini";
  ASSERT_EQ(KeepBenchChoice(path.string(), EveryOption()), "");
  EXPECT_EQ(ReadKeptBenchChoice(LoadSettingsFile(path.string())).choice.recipe, "/srv/bench b.toml");
  // A folder where the file should be: the reason, nothing else touched.
  const std::string problem = KeepBenchChoice(folder.path().string(), EveryOption());
  EXPECT_NE(problem.find(folder.path().string()), std::string::npos) << problem;
}

// Retries a window field could not give as a number are left out of the file, so the
// window opens next time with the default rather than with a problem.
TEST(BenchSettings, RetriesOutOfBoundsAreNotKept) {
  test::TempFolder folder;
  const std::string path = folder.path().string() + "/settings.ini";
  BenchChoice choice = EveryOption();
  choice.retries = {-1, std::nan("")};
  ASSERT_EQ(KeepBenchChoice(path, choice), "");
  const std::string text = ReadText(path);
  EXPECT_EQ(text.find("retries"), std::string::npos) << text;
  EXPECT_EQ(text.find("retry_delay"), std::string::npos) << text;
  const KeptBenchChoice kept = ReadKeptBenchChoice(LoadSettingsFile(path));
  EXPECT_TRUE(kept.problems.empty()) << kept.problems.front();
  EXPECT_EQ(kept.choice.retries.retries, recipe::RecipeRetries{}.retries);
  EXPECT_EQ(kept.choice.retries.delaySeconds, recipe::RecipeRetries{}.delaySeconds);

  choice.retries = {recipe::kMaxRetries, recipe::kMaxRetryDelaySeconds + 0.5};
  ASSERT_EQ(KeepBenchChoice(path, choice), "");
  const BenchChoice back = ReadKeptBenchChoice(LoadSettingsFile(path)).choice;
  EXPECT_EQ(back.retries.retries, recipe::kMaxRetries);
  EXPECT_EQ(back.retries.delaySeconds, recipe::RecipeRetries{}.delaySeconds);
}

// A value the window cannot use keeps its default and is named with its line and key.
TEST(BenchSettings, BadValuesAreNamedWithTheirLineAndKey) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"job = print", ":2: [line] job: expected firmware"},
      {"use_recipe = 1", ":2: [line] use_recipe: expected yes or no"},
      {"slot = Q", ":2: [line] slot: expected a slot from TA to TZ"},
      {"chunk_size = 0", ":2: [line] chunk_size"},
      {"mode = sometimes", ":2: [line] mode"},
      {"retries = 101", ":2: [line] retries"},
      {"retry_delay = -1", ":2: [line] retry_delay"},
      {"dashboard = maybe", ":2: [line] dashboard"},
      {"dashboard_address = 127.0.0.1:99999", ":2: [line] dashboard_address"},
      {"printer = lonely", "settings.ini:2"},
      {"printer = \"left end COM1", "settings.ini:2: a quote that does not close"},
  };
  for (const auto& [line, expected] : cases) {
    const KeptBenchChoice kept = ReadKeptBenchChoice(ParseSettings("[line]\n" + line + "\n", "settings.ini"));
    ASSERT_EQ(kept.problems.size(), 1U) << line;
    EXPECT_NE(kept.problems.front().find(expected), std::string::npos)
        << line << ": " << kept.problems.front();
    EXPECT_EQ(kept.choice.chunkSize, BenchChoice{}.chunkSize) << line;
    EXPECT_FALSE(kept.choice.station) << line;
  }
}

// Labels, devices and paths that a bare value or word would lose come back whole: each
// case kept into a settings file beside a comment, read back through the settings parser.
TEST(BenchSettings, AwkwardTextsComeBackAsTheyWere) {
  struct Case {
    const char* name;
    std::string label;
    std::string device;
    std::string path;  // the file, the recipe and the log folder
  };
  const std::vector<Case> cases = {
      {"spaces", "left end", "/dev/serial/by-id/usb-Label Printer-if00", "/srv/my firmware/fw 2.bin"},
      {"a line break", "two\nlines", "/dev/ttyUSB0", "/srv/odd\nname.bin"},
      {"spaces at the ends", " padded ", "", "  /srv/lead and trail  "},
      {"comment marks", "#1", "/dev/a ;b", "/srv/a #b ;c.bin"},
      {"quotes and backslashes", "\"quoted\"", "", "\"C:\\Firmware\\new\\fw.bin\""},
      {"a Windows path", "bench\\1", "\\\\.\\COM12", "C:\\Program Files\\zelt\\t.bin"},
      {"a tab", "a\tb", "", "\tpath"},
  };
  for (const Case& c : cases) {
    test::TempFolder folder;
    const std::string path = folder.Write("settings.ini", "; kept\n[ports]\nCOM1 = /dev/ttyS4 ; the bench\n");
    BenchChoice chosen;
    chosen.printers = {{c.label, "COM2", c.device, ""}, {"plain", "COM3", "", ""}};
    chosen.file = chosen.recipe = chosen.logDir = c.path;
    ASSERT_EQ(KeepBenchChoice(path, chosen), "") << c.name;

    const Settings settings = LoadSettingsFile(path);
    EXPECT_EQ(settings.portDevices.at("COM1"), "/dev/ttyS4") << c.name;
    const KeptBenchChoice kept = ReadKeptBenchChoice(settings);
    ASSERT_TRUE(kept.problems.empty()) << c.name << ": " << kept.problems.front() << "\n" << ReadText(path);
    const BenchChoice& back = kept.choice;
    ASSERT_EQ(back.printers.size(), 2U) << c.name << "\n" << ReadText(path);
    EXPECT_EQ(back.printers[0].label, c.label) << c.name;
    EXPECT_EQ(back.printers[0].entry, "COM2") << c.name;
    EXPECT_EQ(back.printers[0].device, c.device) << c.name;
    EXPECT_EQ(back.printers[1].label, "plain") << c.name;
    EXPECT_EQ(back.file, c.path) << c.name;
    EXPECT_EQ(back.recipe, c.path) << c.name;
    EXPECT_EQ(back.logDir, c.path) << c.name;
  }
}

// A section written before values could be quoted reads as it did: bare values keep their
// backslashes, a '#' or ';' inside a word is kept, one after a space starts a comment.
TEST(BenchSettings, AnOlderSectionReadsAsBefore) {
  const KeptBenchChoice kept = ReadKeptBenchChoice(ParseSettings(
      "[line]\nprinter = left COM1 /dev/serial/by-id/a#b\nprinter = right COM2 ; no device\n"
      "file = C:\\Firmware\\new\\fw.bin\nrecipe = /srv/bench b.toml\nlog_dir = /srv/a;b # logs\n",
      "settings.ini"));
  ASSERT_TRUE(kept.problems.empty()) << kept.problems.front();
  ASSERT_EQ(kept.choice.printers.size(), 2U);
  EXPECT_EQ(kept.choice.printers[0].device, "/dev/serial/by-id/a");  // a printers line's '#' is a comment
  EXPECT_EQ(kept.choice.printers[1].device, "");
  EXPECT_EQ(kept.choice.file, "C:\\Firmware\\new\\fw.bin");
  EXPECT_EQ(kept.choice.recipe, "/srv/bench b.toml");
  EXPECT_EQ(kept.choice.logDir, "/srv/a;b");
}

TEST(BenchSettings, TheSectionReplacesTheOldOneWhereverItWas) {
  EXPECT_EQ(WithBenchSection("", "[line]\njob = init\n"), "[line]\njob = init\n");
  EXPECT_EQ(WithBenchSection("[LINE] ; old\njob = raw\n\n\n[usb]\nvendor_id_1 = 04B8", "[line]\n"),
            "[usb]\nvendor_id_1 = 04B8\n\n[line]\n");
}

}  // namespace
}  // namespace zelt::app
