// A recipe's files as they are on a POSIX system: a font file swapped after the check,
// devices and pipes named as a step's file.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/app/cli_app.h"
#include "recipe/recipe_parser.h"
#include "support/fake_os_port.h"
#include "support/temp_file.h"
#include "util/sha256.h"

namespace zelt::recipe {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";  // fonts-dejavu-core

std::vector<std::uint8_t> Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string StepOf(const std::string& job, const std::string& file, const std::string& sha) {
  return "[[step]]\njob = \"" + job + "\"\nfile = '" + file + "'\nsha256 = \"" + sha + "\"\n";
}

// A font step sends what was checked: the pinned bytes under the name read from them,
// though the file was replaced (during the pause before it) by another face.
TEST(RecipeFilesTest, AFontStepSendsTheNameAndBytesOfItsCheck) {
  ASSERT_TRUE(fs::exists(kDejaVu / "DejaVuSansMono-Oblique.ttf")) << "install fonts-dejavu-core";
  const test::TempFolder folder;
  const fs::path body = folder.path() / "Body.ttf";
  fs::copy_file(kDejaVu / "DejaVuSansMono-Oblique.ttf", body);
  const std::vector<std::uint8_t> pinned = Contents(body);
  const std::string recipe =
      folder.Write("r.toml", "format = 1\n[[step]]\njob = \"pause\"\nseconds = 1\n" +
                                 StepOf("font", "Body.ttf", Sha256Hex(pinned)) + "slot = \"TB\"\n");

  test::FakeDevice device;
  test::ScriptedClock clock;
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  bool swapped = false;
  const cli::CliSystem system{
      {in, out, err, false, false},
      clock,
      [&device](const Settings&) { return std::make_unique<test::FakeOsPort>(device); },
      [] { return Settings{}; },
      {[] {},
       [&] {
         if (!swapped && clock.slept() > 0ms) {  // the pause has begun
           fs::copy_file(kDejaVu / "DejaVuSansMono-Bold.ttf", body, fs::copy_options::overwrite_existing);
           swapped = true;
         }
         return false;
       }},
  };
  const char* argv[] = {"zelt-dl", "--port", "LPT1", "run", recipe.c_str()};
  ASSERT_EQ(cli::RunCli(5, argv, system), 0) << err.str();
  ASSERT_TRUE(swapped);

  const std::vector<std::uint8_t> sent = device.AllBytes();
  const std::string header =
      "\r\n~H,TTF,BDejaVu Sans Mono Oblique (TrueType)," + std::to_string(pinned.size()) + "\r";
  const std::string text(sent.begin(), sent.end());
  EXPECT_NE(text.find(header), std::string::npos) << text.substr(0, 80);
  EXPECT_EQ(text.find("Bold"), std::string::npos);
  ASSERT_GE(sent.size(), pinned.size());
  EXPECT_TRUE(
      std::equal(pinned.begin(), pinned.end(), sent.end() - static_cast<std::ptrdiff_t>(pinned.size())));
}

// A device or a pipe as a step's file is refused at once, naming the step; a regular
// file over its job's limit is refused from its size, unread.
TEST(RecipeFilesTest, AStepFileIsARegularFileWithinItsJobsLimit) {
  const test::TempFolder folder;
  const fs::path fifo = folder.path() / "pipe.bin";  // nobody ever writes to it
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = folder.Write("big.bin", std::string(200 * 1024, 'x'));
  const std::string anySha(64, 'a');
  const struct {
    std::string step;
    std::string said;
  } cases[] = {
      {StepOf("raw", "/dev/zero", anySha),
       "r.toml:4: step 1 (raw), file: \"/dev/zero\" is not a regular file"},
      {StepOf("dl-firmware", "/dev/zero", anySha),
       "r.toml:4: step 1 (dl-firmware), file: \"/dev/zero\" is not a regular file"},
      {StepOf("table", fifo.string(), anySha),
       "r.toml:4: step 1 (table), file: \"" + fifo.string() + "\" is not a regular file"},
      {StepOf("dl-firmware", big, anySha),
       "r.toml:4: step 1 (dl-firmware), file: File \"" + big +
           "\" is too large: 204800 bytes, and the download takes at most 131072"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    const std::string recipe = folder.Write("r.toml", "format = 1\n" + c.step);
    try {
      LoadRecipe(recipe);
      ADD_FAILURE() << "accepted";
    } catch (const RecipeError& error) {
      EXPECT_NE(std::string(error.what()).find(c.said), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace zelt::recipe
