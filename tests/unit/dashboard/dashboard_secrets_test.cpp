// Where a dashboard's token and the benches' tokens come from, other than a command line
// that every user of the machine can read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dashboard/benches_file.h"
#include "dashboard/token_source.h"
#include "support/scoped_env.h"
#include "support/temp_file.h"

namespace zelt::dashboard {
namespace {

// The option comes before the file and the file before the environment, as the first three cases
// show by emptying one source after another. With no source at all there is neither a token nor a
// problem. A file that is named but missing or empty is a problem, not the same as no token.
TEST(DashboardSecretsTest, TheTokenFromTheOptionAFileOrTheEnvironment) {
  const test::TempFolder folder;
  // Only the first line counts, without its line end in either style, so this file gives
  // "from-the-file-1".
  const std::string file = folder.Write("token.txt", std::string("from-the-file-1\r\nsecond line\n"));
  const std::string bad = folder.Write("bad.txt", std::string("has space inside\n"));
  const std::string empty = folder.Write("empty.txt", std::string());
  const struct {
    TokenSources sources;
    const char* token;
    bool problem;
  } cases[] = {
      {{"given-token", file, "from-the-env-1"}, "given-token", false},
      {{"", file, "from-the-env-1"}, "from-the-file-1", false},
      {{"", "", "from-the-env-1"}, "from-the-env-1", false},
      {{"", "", ""}, "", false},
      {{"", bad, ""}, "", true},
      {{"", empty, ""}, "", true},
      {{"", (folder.path() / "none.txt").string(), ""}, "", true},
      {{"", "", "short"}, "", true},
  };
  for (const auto& c : cases) {
    const TokenRead read = ReadToken(c.sources);
    EXPECT_EQ(read.token, c.token) << c.sources.file << " " << c.sources.environment;
    EXPECT_EQ(!read.problem.empty(), c.problem) << read.problem;
    // A problem never quotes what the file or the variable held.
    EXPECT_EQ(read.problem.find("has space"), std::string::npos) << read.problem;
  }
  {
    // The block ends this setting before the variable is unset below, so the two do not overlap.
    const test::ScopedEnv env(kTokenVariable, "env-token-123");
    EXPECT_EQ(TokenFromEnvironment(), "env-token-123");
  }
  const test::ScopedEnv unset(kTokenVariable, nullptr);
  EXPECT_EQ(TokenFromEnvironment(), "");
}

// Comments, blank lines, spaces around a URL and a carriage return are dropped. What is left stays
// as written, with its token and with or without a scheme.
TEST(DashboardSecretsTest, ABenchesFileNamesAURLALine) {
  const BenchesFileRead read = ParseBenchesText(
      "# the line's benches\n"
      "http://10.0.0.7:8080/?token=bench-a-token\r\n"
      "\n"
      "   http://[::1]:9000/   # this machine\n"
      "bench-3.plant.example:8080\n");
  EXPECT_EQ(read.problem, "");
  EXPECT_EQ(read.urls, (std::vector<std::string>{"http://10.0.0.7:8080/?token=bench-a-token",
                                                 "http://[::1]:9000/", "bench-3.plant.example:8080"}));

  const BenchesFileRead wrong =
      ParseBenchesText("http://10.0.0.7:8080/\nhttp://10.0.0.8:8080/?token=bad%zz-token\n");
  // Lines are counted from 1, and the good first line does not hide the bad second one.
  EXPECT_NE(wrong.problem.find("line 2"), std::string::npos) << wrong.problem;
  EXPECT_EQ(wrong.problem.find("bad%zz"), std::string::npos) << "a line may hold a token: " << wrong.problem;
  // A file that names no bench is a problem, not an empty list.
  EXPECT_NE(ParseBenchesText("# nothing\n\n").problem, "");

  const test::TempFolder folder;
  EXPECT_EQ(ReadBenchesFile(folder.Write("benches.txt", std::string("http://127.0.0.1:8080/\n"))).urls.size(),
            1u);
  // A missing file is reported in the problem text like a bad line.
  EXPECT_NE(ReadBenchesFile((folder.path() / "none.txt").string()).problem, "");
}

}  // namespace
}  // namespace zelt::dashboard
