/*
 * Checks the help text for a reader at a terminal, from single pieces up to the whole program. A
 * small parser with a few typical options shows how names, values and rules are laid out, and
 * WrapText is tried alone. The last test then runs zelt-dl in memory through HelpOf, reads the
 * command names out of the main help and asks each command for its own. The layout rules are
 * therefore applied to the commands that are really listed, and a new one is covered without a
 * change here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/app/cli_app.h"
#include "cli/app/help_formatter.h"
#include "support/fake_os_port.h"

namespace zelt::cli {
namespace {

// Options as the commands declare them: a checked number, two that exclude each other,
// one that needs another, and a name too long for its column.
TEST(HelpFormatter, NamesValuesAndRulesReadForAPerson) {
  CLI::App app("A tool", "tool");
  app.formatter(std::make_shared<HelpFormatter>());
  int retries = 0;
  int chunk = 0;
  bool repeat = false;
  std::string file;
  std::string trace;
  bool full = false;
  std::string token;
  app.add_option("FILE", file, "The image")->required();
  app.add_option("--retries", retries, "Up to N times (default 0)")
      ->type_name("N")
      ->check(CLI::Range(0, 100));
  // The pointer is kept because the exclusion is declared by option. It is declared only on
  // --repeat, yet the help must state it on both sides; a need is stated only on the option that
  // has it.
  CLI::Option* chunkSize = app.add_option("--chunk-size", chunk, "Bytes per write")->type_name("N");
  app.add_flag("--repeat", repeat, "Again and again")->excludes(chunkSize);
  CLI::Option* traced = app.add_option("--trace", trace, "Write the trace")->type_name("FILE");
  app.add_flag("--trace-full", full, "Every byte")->needs(traced);
  // With its value this name ends at column 29, past column 28 where descriptions start, so the
  // description has to move to the next line.
  app.add_option("--dashboard-token-file", token,
                 "Read the token from the first line of FILE, which no other user of the machine can read")
      ->type_name("FILE");
  const std::string help = app.help();

  for (const char* line : {
           "  FILE                      The image\n",
           "  --retries N               Up to N times (default 0)\n",
           "  --chunk-size N            Bytes per write; not with --repeat\n",
           "  --repeat                  Again and again; not with --chunk-size\n",
           "  --trace-full              Every byte; only with --trace\n",
           "  --dashboard-token-file FILE\n"
           "                            Read the token from the first line of FILE, which\n"
           "                            no other user of the machine can read\n",
       }) {
    EXPECT_NE(help.find(line), std::string::npos) << line << "\n" << help;
  }
}

// "one two" fits into 9 columns, but "three four" does not, so each goes on a line of its own
// behind the indent of 2. A word longer than the width is left whole rather than cut, and the
// first line gets no indent.
TEST(HelpFormatter, WrapsAtWordsAndKeepsLineBreaks) {
  EXPECT_EQ(WrapText("one two three four", 9, 2), "one two\n  three\n  four");
  EXPECT_EQ(WrapText("a-very-long-word b", 5, 0), "a-very-long-word\nb");
  EXPECT_EQ(WrapText("first\nsecond", 40, 4), "first\n    second");
}

// Runs the program with string streams and a fake device, and returns what it printed. The
// argument pointers refer into args, so the program name must be inserted before they are taken.
std::string HelpOf(std::vector<std::string> args) {
  args.insert(args.begin(), "zelt-dl");
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  test::ScriptedClock clock;
  test::FakeDevice device;
  const CliSystem system{{in, out, err, false, false},
                         clock,
                         [&device](const Settings&) { return std::make_unique<test::FakeOsPort>(device); },
                         [] { return Settings{}; },
                         {}};
  EXPECT_EQ(RunCli(static_cast<int>(argv.size()), argv.data(), system), 0) << err.str();
  return out.str();
}

// Every help zelt-dl prints, its own and each command's: within 79 columns, no parser
// words (TEXT, INT, ranges, Needs:, Excludes:), and a name never runs into its
// description.
TEST(HelpFormatter, EveryHelpOfZeltDlReadsForAPerson) {
  const std::string main = HelpOf({"--help"});
  std::vector<std::string> commands;
  // Starts at the Commands heading; if that were missing, substr would throw and fail the test.
  std::istringstream mainLines(main.substr(main.find("\nCommands:\n")));
  for (std::string line; std::getline(mainLines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, std::regex("^  ([a-z][a-z-]*)  "))) commands.push_back(match[1]);
  }
  // Guards against a pass without any work: if the pattern above matched nothing, the loops below
  // would check only the main help.
  ASSERT_GE(commands.size(), 15u) << main;
  EXPECT_NE(std::find(commands.begin(), commands.end(), "dashboard"), commands.end());

  // The word boundaries keep ordinary words that merely contain INT or TEXT from matching.
  const std::regex jargon(R"(\bTEXT\b|\bINT\b|\bUINT\b|\bFLOAT\b|in \[[-0-9]|Needs:|Excludes:|:\{)");
  std::vector<std::string> helps = {main};
  for (const std::string& command : commands) helps.push_back(HelpOf({command, "--help"}));
  for (const std::string& help : helps) {
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
      SCOPED_TRACE(line);
      EXPECT_LE(line.size(), HelpFormatter::kLineWidth);
      EXPECT_FALSE(std::regex_search(line, jargon));
      // An option's or command's line: its description starts in the description's
      // column, or on the next line when the name is too long for its own.
      if (line.rfind("  ", 0) != 0 || line.size() < 3 || line[2] == ' ') continue;
      // The first double blank after the name ends it. In "  --retries N" it comes at column 13,
      // and the next text must start at 28. Without one, the name stands alone and its description
      // follows on the next line.
      const std::size_t gap = line.find("  ", 2);
      if (gap != std::string::npos) EXPECT_EQ(line.find_first_not_of(' ', gap), 28u);
    }
  }
}

}  // namespace
}  // namespace zelt::cli
