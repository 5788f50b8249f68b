// Recipes: zelt-dl run walks the steps on a printer with the same bytes the single
// commands send, and refuses a recipe that cannot run before any port opens.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/cli/recipe_fixture.h"
#include "e2e/printer_sim_process.h"
#include "e2e/zelt_dl_fixture.h"
#include "support/pty_pair.h"

namespace zelt::test {
namespace {

TEST_F(ZeltDlRecipeTest, SixStepsSendWhatTheSixSingleRunsSend) {
  const std::string recipe = WriteRecipe();
  std::string statusLines;
  const std::string expected = SingleRunStreams(&statusLines);

  std::string arrived;
  const ChildResult result = RunReading({"--port", "COM1", "--progress", "json", "run", recipe}, arrived);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(arrived == expected) << arrived.size() << " bytes arrived, " << expected.size() << " expected";
  EXPECT_EQ(result.out, statusLines);  // each file step's status line, in order
  // With JSON progress every line of standard error is JSON, each step's announcement too.
  for (const std::string step : {"Step 1/6 firmware", "Step 2/6 font B", "Step 3/6 font C",
                                 "Step 4/6 table D", "Step 5/6 radio", "Step 6/6 init"}) {
    EXPECT_NE(result.err.find("{\"message\":\"" + step + "\"}\n"), std::string::npos) << step << "\n"
                                                                                      << result.err;
  }
  EXPECT_NE(result.err.find("{\"job\":\"font\",\"step\":3,\"steps\":6,"), std::string::npos) << result.err;
  std::istringstream lines(result.err);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(line.starts_with("{") && line.ends_with("}")) << line;
  }
}

// Refused before any port opens, naming the recipe's file, the line and the key: a
// recipe that cannot be used is wrong usage (exit 2), a font this machine lacks fails
// the run (exit 1).
TEST_F(ZeltDlRecipeTest, ARecipeThatCannotRunIsRefusedBeforeAnyPortOpens) {
  const std::string good = ReadFile(WriteRecipe());
  struct Case {
    std::string name;
    std::string text;
    std::string expected;
    int exitCode = 2;
  };
  std::string badHash = good;
  const std::string bodyHash = Sha256Of(folder_ / "fonts" / "Body.ttf");
  badHash.replace(badHash.find(bodyHash), 64, std::string(64, '0'));
  std::string unknownKey = good;
  unknownKey.replace(unknownKey.find("channel = 25"), 12, "channel = 25\nhop = 1");
  const fs::path fifo = folder_ / "pipe.bin";  // nobody ever writes to it
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto stepFile = [&good](const std::string& job, const std::string& file) {
    return good + "\n[[step]]\njob = \"" + job + "\"\nfile = \"" + file + "\"\nsha256 = \"" +
           std::string(64, 'a') + "\"\n";
  };
  const Case cases[] = {
      {"the second file's hash", badHash,
       "bench.toml:14: step 2 (font), sha256: fonts/Body.ttf does not match: its SHA-256 is " + bodyHash},
      {"an unknown key", unknownKey, "bench.toml:31: step 5 (radio), hop: unknown key for radio"},
      {"a missing file",
       good + "\n[[step]]\njob = \"raw\"\nfile = \"gone.bin\"\nsha256 = \"" + std::string(64, 'a') + "\"\n",
       "bench.toml:37: step 7 (raw), file: "},
      {"a font that is not installed",
       good + "\n[[step]]\njob = \"font\"\nfont = \"Nope Sans (TrueType)\"\nslot = \"TA\"\n",
       "bench.toml:37: step 7 (font), font: no installed font is listed as 'Nope Sans (TrueType)'", 1},
      // Devices and pipes never end or never come: refused at once, unread.
      {"an endless device", stepFile("raw", "/dev/zero"),
       "bench.toml:37: step 7 (raw), file: \"/dev/zero\" is not a regular file"},
      {"an endless device as a DL image", stepFile("dl-firmware", "/dev/zero"),
       "bench.toml:37: step 7 (dl-firmware), file: \"/dev/zero\" is not a regular file"},
      {"a pipe without a writer", stepFile("raw", "pipe.bin"), "bench.toml:37: step 7 (raw), file: \""},
      {"a recipe over 1 MiB", good + "# " + std::string(1 << 20, 'x') + "\n",
       "bench.toml: the recipe is larger than 1048576 bytes (1 MiB)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildResult result = Run({"--port", "COM1", "run", File("bench.toml", c.text)});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_EQ(result.err.rfind((folder_ / c.expected).string(), 0), 0u) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(Arrived(0), Bytes{});
  }

  // The radio preset's password lives in the settings; without it nothing starts.
  std::ofstream(folder_ / "settings.ini", std::ios::trunc) << "";
  const ChildResult noPassword = Run({"--port", "COM1", "run", File("bench.toml", good)});
  EXPECT_EQ(noPassword.exitCode, 1);
  EXPECT_NE(noPassword.err.find("step 5 (radio), job: the radio preset needs"), std::string::npos)
      << noPassword.err;
  EXPECT_EQ(Arrived(0), Bytes{});
}

// Ctrl-C while the recipe is still being read (a pipe whose writer sends nothing) ends
// the run with a message, before any port opens.
TEST_F(ZeltDlRecipeTest, CtrlCWhileTheRecipeIsReadEndsTheRun) {
  const fs::path fifo = folder_ / "recipe.toml";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ChildRun run;
  run.args = {"--port", "COM1", "run", fifo.string()};
  run.whileRunning = [&fifo](pid_t child) {
    // The writer's end opens once zelt-dl has the pipe open for reading; it then waits
    // for text that never comes.
    int writer = -1;
    for (int tries = 0; writer < 0 && tries < 2000; ++tries) {
      writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      siginfo_t info{};
      if (writer < 0 && (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
                         info.si_pid != 0)) {
        return;
      }
      if (writer < 0) std::this_thread::sleep_for(10ms);
    }
    ASSERT_GE(writer, 0) << "zelt-dl never opened the recipe";
    // Ctrl-C once it waits in the read, not while it is still between the open and it.
    EXPECT_TRUE(WaitUntilBlockedCatching(child, SIGINT));
    kill(child, SIGINT);
    siginfo_t info{};
    waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
    close(writer);
  };
  const ChildResult result = Run(std::move(run));
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_EQ(result.err, "Interrupted while reading the recipe; nothing was sent\n");
  EXPECT_EQ(Arrived(0), Bytes{});
}

// A step that fails stops the recipe there; the steps before it went out.
TEST_F(ZeltDlRecipeTest, AFailingStepStopsTheRecipe) {
  const std::string recipe = WriteRecipe();
  env_["ZELT_PORT_COM1"] = (folder_ / "absent").string();
  const ChildResult result = Run({"--port", "COM1", "--cts-timeout", "0", "run", recipe});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("The recipe stopped at step 1/6 firmware"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("Step 2/6"), std::string::npos) << result.err;
}

// The virtual printer decodes and verifies every step as a job of its own.
TEST_F(ZeltDlRecipeTest, TheVirtualPrinterVerifiesEveryStep) {
  const std::string link = (folder_ / "com1").string();
  SimProcess sim({"--link", link, "--json", "--jobs", "6", "--idle-ms", "1500"});
  ASSERT_TRUE(sim.WaitFor(true, "zelt-printer-sim: listening on " + link)) << sim.err;
  env_["ZELT_PORT_COM1"] = link;
  const ChildResult result = Run({"--port", "COM1", "run", WriteRecipe()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(sim.Wait(20s), 0) << sim.out << sim.err;
  std::vector<std::string> reports;
  std::istringstream lines(sim.out);
  for (std::string line; std::getline(lines, line);) reports.push_back(line);
  ASSERT_EQ(reports.size(), 6u) << sim.out;
  const char* kinds[] = {"\"kind\":\"firmware\"",   "\"kind\":\"font\"",  "\"kind\":\"font\"",
                         "\"kind\":\"font_table\"", "\"kind\":\"radio\"", "\"kind\":\"init\""};
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_NE(reports[i].find(kinds[i]), std::string::npos) << reports[i];
  }
  EXPECT_NE(reports[0].find("\"crc_ok\":true"), std::string::npos) << reports[0];
}

// A station: each appearance of the printer gets the whole recipe; one pulled during
// step 2 counts as a failure there and starts again from step 1 when it comes back.
TEST_F(ZeltDlRecipeTest, AStationServesEveryAppearanceFromTheFirstStep) {
  const std::string recipe = WriteRecipe();
  const std::string link = (folder_ / "printer").string();
  env_["ZELT_PORT_COM1"] = link;
  ChildRun run;
  run.args = {"--port", "COM1", "--station", "--progress", "json", "run", recipe};
  std::vector<std::string> appearances;
  run.whileRunning = [&](pid_t child) {
    for (int appearance = 1; appearance <= 3; ++appearance) {
      std::this_thread::sleep_for(300ms);  // the station waits for the printer meanwhile
      if (appearance == 2) {
        // Paced, so the font is still going out when the printer is pulled.
        SimProcess sim({"--link", link, "--baud", "921600", "--idle-ms", "1500"});
        sim.WaitFor(false, "job 1", 20s);
        std::this_thread::sleep_for(500ms);
        kill(sim.Pid(), SIGTERM);  // the printer is pulled: its link goes
        sim.Wait();
        appearances.push_back(sim.out);
        continue;
      }
      // The radio preset pauses 300 ms between its writes: a longer silence ends a job.
      SimProcess sim({"--link", link, "--jobs", "6", "--idle-ms", "1500"});
      sim.Wait(30s);
      appearances.push_back(sim.out);
    }
    std::this_thread::sleep_for(500ms);
    kill(child, SIGINT);
  };
  const ChildResult result = Run(std::move(run));
  EXPECT_EQ(result.exitCode, 1) << result.err;  // one appearance failed
  ASSERT_EQ(appearances.size(), 3u);
  for (const std::size_t whole : {0u, 2u}) {
    const std::string& reports = appearances[whole];
    EXPECT_NE(reports.find("job 1: firmware"), std::string::npos) << reports;
    EXPECT_NE(reports.find("job 6: initialise"), std::string::npos) << reports;
  }
  EXPECT_NE(appearances[1].find("job 1: firmware"), std::string::npos) << appearances[1];
  const std::string summary = result.err.substr(result.err.rfind("{\"summary\":"));
  EXPECT_NE(summary.find("\"passes\":2,\"failures\":1,\"stopped\":0"), std::string::npos) << summary;
  EXPECT_NE(result.out.find("The recipe stopped at step 2/6 font B"), std::string::npos) << result.out;
  EXPECT_NE(result.err.find("\"state\":\"failed\",\"step\":2,\"steps\":6,\"job\":\"font\""),
            std::string::npos)
      << result.err;
}

// A bench of four: two printers that take every step, one missing, one whose reader
// vanishes during step 3. Those that went through received what single runs send; the
// others failed at their steps, the missing one after its retries.
TEST_F(ZeltDlRecipeTest, ABenchWalksTheRecipeOnEveryPrinter) {
  const std::string recipe = WriteRecipe();
  std::string statusLines;
  const std::string expected = SingleRunStreams(&statusLines);

  PtyPair second;
  const std::string fading = (folder_ / "fading").string();
  SimProcess leaves({"--link", fading, "--baud", "921600"});
  ASSERT_TRUE(leaves.WaitFor(true, "listening")) << leaves.err;
  const fs::path printers = folder_ / "bench.txt";
  std::ofstream(printers) << "left COM1\nright COM2 " << second.SlavePath() << "\nmissing COM3 "
                          << (folder_ / "absent").string() << "\nfading COM4 " << fading << "\n";

  ChildRun run;
  run.args = {"--printers",    printers.string(),
              "--progress",    "json",
              "--trace",       (folder_ / "traces").string(),
              "run",           recipe,
              "--retries",     "2",
              "--retry-delay", "0.1"};
  run.whileRunning = [&leaves](pid_t) {
    // Two reports: the firmware and the first font went through; the second is going out.
    leaves.WaitFor(false, "job 2", 30s);
    std::this_thread::sleep_for(500ms);
    kill(leaves.Pid(), SIGKILL);
  };
  std::string left, right;
  const ChildResult result = RunReading(std::move(run), {{&printer_, &left}, {&second, &right}});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_TRUE(left == expected) << left.size() << " bytes arrived, " << expected.size() << " expected";
  EXPECT_TRUE(right == expected) << right.size() << " bytes arrived, " << expected.size() << " expected";

  const std::string summary = result.err.substr(result.err.rfind("{\"summary\":"));
  EXPECT_NE(summary.find("{\"label\":\"left\",\"port\":\"COM1\",\"result\":\"OK\""), std::string::npos)
      << summary;
  EXPECT_NE(summary.find("\"result\":\"FAILED\",\"bytes\":0,"), std::string::npos) << summary;
  EXPECT_NE(summary.find("\"step\":1,\"steps\":6,\"job\":\"firmware\",\"retries\":2"), std::string::npos)
      << summary;
  EXPECT_NE(summary.find("\"step\":3,\"steps\":6,\"job\":\"font\""), std::string::npos) << summary;
  EXPECT_NE(summary.find("\"passed\":2,\"failed\":2,\"stopped\":0,\"retries\":2}"), std::string::npos)
      << summary;
  // Each printer's trace tells every step and its status line.
  ExpectEveryStepAndStatusLine(ReadFile(folder_ / "traces" / "left.trace"), statusLines);

  // The state objects follow each printer from step to step.
  EXPECT_NE(result.err.find("\"state\":\"sending\",\"step\":4,\"steps\":6,\"job\":\"table\"}"),
            std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace zelt::test
