/*
 * Checks how ParseRecipe turns TOML text into typed steps, and pins the wording and line numbers
 * of its refusals. The fixture passes it a reader that serves files from the files_ map and counts
 * requests in reads_, so no disk is involved. Parse returns the Recipe, while ErrorOf turns a
 * RecipeError into text that can be compared. Recipes get their hashes from Sha over the same
 * contents the reader serves, so a mismatch arises where a case builds one on purpose. Changes to
 * files_ must come before the parse that needs them.
 */
#include "recipe/recipe_parser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "transfer/file_loading.h"
#include "util/sha256.h"

namespace zelt::recipe {
namespace {

using ::testing::HasSubstr;

// Makes a new vector on each call, so two steps can hold the same pointer only if the parser
// itself kept one copy.
std::shared_ptr<const std::vector<std::uint8_t>> BytesOf(const std::string& text) {
  return std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
}

std::string Sha(const std::string& text) { return Sha256Hex(*BytesOf(text)); }

// Files in memory, under the recipe's folder "/r/"; counts every read.
class RecipeParserTest : public ::testing::Test {
 protected:
  // The recipe's path puts it in /r/, so file = "fw.bin" is requested as /r/fw.bin, which is how
  // files_ is keyed.
  Recipe Parse(const std::string& text) {
    // The limit is ignored and an oversized file is handed over whole, so a size refusal seen
    // through this fixture comes from the parser's own check.
    return ParseRecipe(text, "/r/bench.toml", [this](const std::string& path, std::int64_t /*limit*/) {
      // Counted before the lookup, so a request for a file that does not exist counts too.
      ++reads_[path];
      const auto file = files_.find(path);
      // The parser has to turn this into a RecipeError that names the step and line; ErrorOf would
      // not catch it as it is.
      if (file == files_.end()) throw FileReadError("Cannot open " + path + ": No such file or directory");
      return BytesOf(file->second);
    });
  }
  // Only RecipeError is caught, so another exception type fails the test. An accepted recipe
  // yields a text that no expected message contains, which makes the failure readable.
  std::string ErrorOf(const std::string& text) {
    try {
      Parse(text);
    } catch (const RecipeError& error) {
      return error.what();
    }
    return "(accepted)";
  }

  // big.bin holds 128 * 1024 + 1 = 131073 bytes, one more than a DL-mode image may have.
  std::map<std::string, std::string> files_ = {{"/r/fw.bin", "IMAGE"},
                                               {"/r/fonts/Body.ttf", "FONT"},
                                               {"/r/codes.tbl", "TABLE"},
                                               {"/r/big.bin", std::string(128 * 1024 + 1, 'x')}};
  std::map<std::string, int> reads_;
};

TEST_F(RecipeParserTest, ReadsEveryJobWithItsOptions) {
  const Recipe recipe = Parse(R"t(format = 1
product = "Printer v2, bench B"

[[step]]
job = "firmware"
file = "fw.bin"
sha256 = ")t" + Sha("IMAGE") + R"t("
chunk-size = 64

[[step]]
job = "font"
file = "fonts/Body.ttf"
slot = "tb"
sha256 = ")t" + Sha("FONT") + R"t("

[[step]]
job = "font"
font = "DejaVu Sans (TrueType)"
slot = "C"

[[step]]
job = "table"
file = "codes.tbl"
slot = "TD"
sha256 = ")t" + Sha("TABLE") + R"t("

[[step]]
job = "radio"
channel = 25

[[step]]
job = "send"
lines = ["^default", ""]

[[step]]
job = "pause"
seconds = 2.5

[[step]]
job = "init"
)t");
  EXPECT_EQ(recipe.product, "Printer v2, bench B");
  ASSERT_EQ(recipe.steps.size(), 8U);
  // A step's line is that of its [[step]] header, here 4, while a file or font carries the line of
  // its own key.
  EXPECT_EQ(recipe.steps[0].line, 4);
  const auto& firmware = std::get<FirmwareStep>(recipe.steps[0].job);
  EXPECT_EQ(firmware.file.path, "/r/fw.bin");
  EXPECT_EQ(firmware.file.line, 6);
  EXPECT_EQ(firmware.chunkSize, 64);
  EXPECT_EQ(std::string(firmware.file.bytes->begin(), firmware.file.bytes->end()), "IMAGE");
  const auto& fontFile = std::get<FontStep>(recipe.steps[1].job);
  // Slots count from zero, the leading T is optional and case does not matter: "tb" gives 1, "C"
  // gives 2 and "TD" gives 3.
  EXPECT_EQ(fontFile.slot, 1);
  EXPECT_EQ(std::get<FontFile>(fontFile.source).file.path, "/r/fonts/Body.ttf");
  const auto& installed = std::get<FontStep>(recipe.steps[2].job);
  EXPECT_EQ(std::get<InstalledFont>(installed.source).entryName, "DejaVu Sans (TrueType)");
  EXPECT_EQ(std::get<InstalledFont>(installed.source).line, 18);
  EXPECT_EQ(installed.slot, 2);
  EXPECT_EQ(std::get<TableStep>(recipe.steps[3].job).slot, 3);
  EXPECT_EQ(std::get<RadioStep>(recipe.steps[4].job).channel, 25);
  // The empty text is kept as a line of its own and not dropped.
  EXPECT_EQ(std::get<SendStep>(recipe.steps[5].job).lines, (std::vector<std::string>{"^default", ""}));
  EXPECT_DOUBLE_EQ(std::get<PauseStep>(recipe.steps[6].job).seconds, 2.5);
  // StepTitle takes a zero-based index and prints it one-based, with the slot turned back into its
  // letter: index 1 and slot 1 give "2/8 font B".
  EXPECT_EQ(recipe.StepTitle(1), "2/8 font B");
  EXPECT_EQ(recipe.StepTitle(3), "4/8 table D");
  EXPECT_EQ(recipe.StepTitle(7), "8/8 init");
}

// Each job's name makes its own kind of step, named back the same, with the file it
// pins (a command, a pause and an installed font pin none).
TEST_F(RecipeParserTest, EachJobParsesIntoItsOwnKindOfStep) {
  // Starts with a newline because it is appended straight after a file value, whose line it has to
  // end.
  const std::string pinned = "\nsha256 = \"" + Sha("IMAGE") + "\"\n";
  const struct {
    std::string keys;
    // A default-made step that serves just for its position in the variant; its contents are not
    // compared.
    RecipeJob kind;
    std::string label;
    std::string file;  // empty: none
  } cases[] = {
      {"job = \"firmware\"\nfile = \"fw.bin\"" + pinned, FirmwareStep{}, "firmware", "/r/fw.bin"},
      {"job = \"dl-firmware\"\nfile = \"fw.bin\"" + pinned, DlFirmwareStep{}, "dl-firmware", "/r/fw.bin"},
      {"job = \"font\"\nslot = \"TE\"\nfile = \"fw.bin\"" + pinned, FontStep{}, "font E", "/r/fw.bin"},
      {"job = \"font\"\nslot = \"F\"\nfont = \"Sans\"\n", FontStep{}, "font F", ""},
      {"job = \"table\"\nslot = \"TG\"\nfile = \"fw.bin\"" + pinned, TableStep{}, "table G", "/r/fw.bin"},
      {"job = \"raw\"\nfile = \"fw.bin\"" + pinned, RawStep{}, "raw", "/r/fw.bin"},
      {"job = \"init\"\n", InitStep{}, "init", ""},
      {"job = \"change-mode\"\n", ChangeModeStep{}, "change-mode", ""},
      {"job = \"send\"\nlines = [\"x\"]\n", SendStep{}, "send", ""},
      {"job = \"radio\"\nchannel = 49\n", RadioStep{}, "radio", ""},
      {"job = \"pause\"\nseconds = 0\n", PauseStep{}, "pause", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    const Recipe recipe = Parse("format = 1\n[[step]]\n" + c.keys);
    ASSERT_EQ(recipe.steps.size(), 1U);
    const RecipeStep& step = recipe.steps[0];
    EXPECT_EQ(step.job.index(), c.kind.index());
    // The text before the job's name, job = ", is 7 characters long, so the name starts at 7 and
    // runs to the next quote. For init that quote is at 11, which gives a length of 4.
    EXPECT_EQ(step.JobName(), c.keys.substr(7, c.keys.find('"', 7) - 7));
    EXPECT_EQ(recipe.StepTitle(0), "1/1 " + c.label);
    // File() returns null for a step that pins no file, and the table writes that as an empty
    // path.
    EXPECT_EQ(step.File() != nullptr ? step.File()->path : "", c.file);
  }
}

TEST_F(RecipeParserTest, AFileNamedByManyStepsIsReadAndHashedOnce) {
  std::string text = "format = 1\n";
  for (int i = 0; i < 3; ++i) {
    text += "[[step]]\njob = \"raw\"\nfile = \"fw.bin\"\nsha256 = \"" + Sha("IMAGE") + "\"\n";
  }
  const Recipe recipe = Parse(text);
  EXPECT_EQ(reads_["/r/fw.bin"], 1);
  // The bytes are held by shared pointers, so this compares addresses and would fail for two equal
  // copies.
  EXPECT_EQ(recipe.steps[0].File()->bytes, recipe.steps[2].File()->bytes);  // one copy, shared
}

TEST_F(RecipeParserTest, TextBeyondAsciiInStringsAndCommentsIsRead) {
  const Recipe recipe = Parse(
      "# Drucker f\xC3\xBCr Bank B\nformat = 1\nproduct = \"Drucker f\xC3\xBCr Bank B\"\n"
      "[[step]]\njob = \"send\"\nlines = ['\xC3\xBC', \"\"\"\n\xC3\xBC\"\"\"]\n");
  EXPECT_EQ(recipe.product, "Drucker f\xC3\xBCr Bank B");
  // TOML drops a newline directly after the opening triple quotes, so the multi-line string equals
  // the single-quoted one.
  EXPECT_EQ(std::get<SendStep>(recipe.steps[0].job).lines,
            (std::vector<std::string>{"\xC3\xBC", "\xC3\xBC"}));
  // Characters toml++ cannot be shown bare come back as written, beyond the BMP too.
  const std::string mixed = "\xCE\xA9 \xEF\xBB\xB5 \xE3\x80\x80 \xF0\x9F\x96\xA8 \xC2\xA0";
  // The characters take 2, 3, 3, 4 and 2 bytes in UTF-8, so every multi-byte length is covered.
  EXPECT_EQ(Parse("format = 1\nproduct = \"" + mixed + "\"\n[[step]]\njob = \"init\"\n").product, mixed);
  // An escaped backslash before "U000F0041" leaves it text; other escapes name their character.
  EXPECT_EQ(Parse("format = 1\nproduct = \"\\\\U000F0041 \\u00fc \\U0001F5A8\"\n[[step]]\njob = \"init\"\n")
                .product,
            "\\U000F0041 \xC3\xBC \xF0\x9F\x96\xA8");
}

TEST_F(RecipeParserTest, AHashIsMatchedWhateverItsCase) {
  std::string upper = Sha("IMAGE");
  // The cast to unsigned char is there because toupper is undefined for negative values; digits
  // pass through unchanged.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_NO_THROW(
      Parse("format = 1\n[[step]]\njob = \"raw\"\nfile = \"fw.bin\"\nsha256 = \"" + upper + "\"\n"));
}

// Every refusal names the recipe, the line and the key, and why.
TEST_F(RecipeParserTest, RefusesABadRecipeNamingFileLineAndKey) {
  const std::string fw = "file = \"fw.bin\"\nsha256 = \"" + Sha("IMAGE") + "\"\n";
  const std::string step = "format = 1\n[[step]]\n";  // the step's keys start on line 3
  struct Case {
    std::string text;
    // The start of the message from the recipe's file name on; the wording after it is left open.
    std::string expected;
  };
  const Case cases[] = {
      {"[[step]]\njob = \"init\"\n", "bench.toml:1: format: missing"},
      {"format = 2\n[[step]]\njob = \"init\"\n", "bench.toml:1: format: 2 is newer"},
      {"format = \"1\"\n[[step]]\njob = \"init\"\n", "bench.toml:1: format: must be a whole number"},
      {"format = 1\n", "bench.toml:1: step: the recipe has no [[step]]"},
      {"format = 1\nstep = 3\n", "bench.toml:2: step: must be [[step]] tables"},
      {"format = 1\nowner = \"x\"\n[[step]]\njob = \"init\"\n", "bench.toml:2: owner: unknown key"},
      {"format = 1\n[[step]\n", "bench.toml:2: "},  // the TOML itself
      // Beyond ASCII outside quotes, also after strings and comments that hold some: the
      // TOML refuses it (toml++ must never see some of these characters bare).
      {"format = 1\nf\xC3\xBCr = 1\n", "bench.toml:2: "},
      {"# \xC3\xBC\nformat = 1\nproduct = \"\xC3\xBC\\\"\" \xC5\x9C\n", "bench.toml:3: "},
      {"format = 1\nproduct = \"\"\"a\n\xC3\xBC\"\"\"\nx = '\xC3\xBC'\n\xC5\x9C\n", "bench.toml:5: "},
      {"format = 1\nx = [\"\"\"a\\\\\\\xEF\xBB\xB5\"\"\"]\n", "bench.toml:2: "},
      {"format = 1\nx = 0X.\"\xEF\xB2\xBF\"\n", "bench.toml:2: "},
      // A quote glued to other text starts no string, nor do three at a key's place.
      {"format = 1\n\"\"\"\"1\xEF\xBB\xB5\n", "bench.toml:2: "},
      {"format = 1\nx =0\"\xCB\x8D\"\n", "bench.toml:2: "},
      {"format = 1\n\"\"\"\"1fffff#ff\\\\\\\\\\\\\\\xEF\xBB\xB5"
       "fffro",
       "bench.toml:2: "},
      // The private-use plane, as it is or as an escape, which would pass for shielded text.
      {"format = 1\nproduct = \"\xF3\xB0\x80\x81\"\n",
       "bench.toml:2: holds a character of the private-use plane"},
      {step + "job = \"send\"\nlines = [\"\\U000F0041BC\\U000F0021\"]\n",
       "bench.toml:4: holds a character of the private-use plane"},
      {"format = 1\n\nproduct = \"\\U000fffff\"\n",
       "bench.toml:3: holds a character of the private-use plane"},
      {step + "file = \"fw.bin\"\n", "bench.toml:2: step 1, job: missing"},
      {step + "job = \"flash\"\n", "bench.toml:3: step 1, job: unknown job 'flash'"},
      {step + "job = \"init\"\nfile = \"fw.bin\"\n",
       "bench.toml:4: step 1 (init), file: unknown key for init"},
      {step + "job = \"firmware\"\n" + fw + "chunksize = 4\n",
       "bench.toml:6: step 1 (firmware), chunksize: unknown key"},
      {step + "job = \"firmware\"\n" + fw + "chunk-size = 4096\n",
       "bench.toml:6: step 1 (firmware), chunk-size: must be 1 to 2048"},
      {step + "job = \"firmware\"\n" + fw + "chunk-size = \"64\"\n",
       "bench.toml:6: step 1 (firmware), chunk-size: must be a whole number"},
      {step + "job = \"firmware\"\nfile = \"fw.bin\"\n", "bench.toml:2: step 1 (firmware), sha256: missing"},
      {step + "job = \"firmware\"\nsha256 = \"" + Sha("IMAGE") + "\"\n",
       "bench.toml:2: step 1 (firmware), file: missing"},
      {step + "job = \"raw\"\nfile = \"gone.bin\"\nsha256 = \"" + Sha("") + "\"\n",
       "bench.toml:4: step 1 (raw), file: Cannot open /r/gone.bin"},
      {step + "job = \"raw\"\nfile = \"fw.bin\"\nsha256 = \"" + Sha("IMAGF") + "\"\n",
       "bench.toml:5: step 1 (raw), sha256: fw.bin does not match: its SHA-256 is " + Sha("IMAGE")},
      {step + "job = \"raw\"\nfile = \"fw.bin\"\nsha256 = \"abc\"\n",
       "bench.toml:5: step 1 (raw), sha256: must be 64 hex digits"},
      {step + "job = \"dl-firmware\"\nfile = \"big.bin\"\nsha256 = \"" +
           Sha(std::string(128 * 1024 + 1, 'x')) + "\"\n",
       "bench.toml:4: step 1 (dl-firmware), file: /r/big.bin holds 131073 bytes; a DL-mode image takes at "
       "most 131072"},
      {step + "job = \"font\"\nfile = \"fonts/Body.ttf\"\nsha256 = \"" + Sha("FONT") + "\"\n",
       "bench.toml:2: step 1 (font), slot: missing"},
      {step + "job = \"font\"\nfile = \"fonts/Body.ttf\"\nslot = \"T1\"\nsha256 = \"" + Sha("FONT") + "\"\n",
       "bench.toml:5: step 1 (font), slot: must be TA to TZ (or A to Z), not 'T1'"},
      {step + "job = \"font\"\nslot = \"TA\"\n", "bench.toml:2: step 1 (font), file: missing"},
      {step + "job = \"font\"\nfont = \"X\"\nfile = \"fonts/Body.ttf\"\nslot = \"TA\"\n",
       "bench.toml:4: step 1 (font), font: give either file or font"},
      {step + "job = \"radio\"\nchannel = 26\n",
       "bench.toml:4: step 1 (radio), channel: must be 0, 25 or 49"},
      {step + "job = \"radio\"\n", "bench.toml:2: step 1 (radio), channel: missing"},
      {step + "job = \"radio\"\nchannel = 25\npassword = \"1234\"\n",
       "bench.toml:5: step 1 (radio), password: the password stays in the settings file"},
      {step + "job = \"send\"\nlines = []\n",
       "bench.toml:4: step 1 (send), lines: must be a list of one or more"},
      {step + "job = \"send\"\nlines = [\"a\", 3]\n",
       "bench.toml:4: step 1 (send), lines: must be a list of texts"},
      {step + "job = \"pause\"\nseconds = -1\n",
       "bench.toml:4: step 1 (pause), seconds: must be a number of seconds"},
      {step + "job = \"pause\"\nseconds = nan\n",
       "bench.toml:4: step 1 (pause), seconds: must be a number of seconds"},
      // The second step's problem is named as the second.
      {step +
           "job = \"init\"\n\n[[step]]\njob = \"table\"\nfile = \"codes.tbl\"\nslot = \"ZZ\"\nsha256 = \"" +
           Sha("TABLE") + "\"\n",
       "bench.toml:8: step 2 (table), slot: must be TA to TZ"},
  };
  for (const Case& c : cases) {
    // The added folder makes the check cover the recipe's full path, as in /r/bench.toml:6.
    EXPECT_THAT(ErrorOf(c.text), HasSubstr("/r/" + c.expected)) << c.text;
  }
}

TEST_F(RecipeParserTest, ATableWhoseFileNameThePrinterCannotTakeIsRefused) {
  // The name is 76 characters with its extension. Both files exist and match their hashes, so the
  // name is the one thing left to refuse.
  files_["/r/" + std::string(72, 'n') + ".tbl"] = "T";
  files_["/r/bad\x01name.tbl"] = "T";
  for (const std::string& name : {std::string(72, 'n') + ".tbl", std::string("bad\x01name.tbl")}) {
    const std::string error =
        ErrorOf("format = 1\n[[step]]\njob = \"table\"\nslot = \"TA\"\nfile = \"" +
                (name.find('\x01') != std::string::npos ? std::string("bad\\u0001name.tbl") : name) +
                "\"\nsha256 = \"" + Sha("T") + "\"\n");
    EXPECT_THAT(error, HasSubstr("bench.toml:5: step 1 (table), file: ")) << name;
  }
}

// Uses its own reader in place of the fixture's, because the fixture's recipe path has a folder.
// The recorded request must be the bare name, with no slash or dot put before it.
TEST(RecipeFolderTest, FilesAreFoundBesideARecipeGivenWithoutAFolder) {
  std::vector<std::string> asked;
  ParseRecipe("format = 1\n[[step]]\njob = \"raw\"\nfile = \"a.bin\"\nsha256 = \"" + Sha("") + "\"\n",
              "r.toml", [&asked](const std::string& path, std::int64_t /*limit*/) {
                asked.push_back(path);
                // The recipe's hash is made from the same text, so the step passes its check and
                // the parse completes.
                return BytesOf("");
              });
  // Comparing the whole list also shows that the file was requested once.
  EXPECT_EQ(asked, std::vector<std::string>{"a.bin"});
}

}  // namespace
}  // namespace zelt::recipe
