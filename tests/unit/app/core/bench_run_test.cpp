/*
 * Checks which bench choices are accepted before a run, and that the jobs offered to a bench have
 * names and can be built. A small builder makes a choice from printers, a job and a file, and two
 * lambdas extend it with a recipe or a dashboard. Each choice goes through CheckBenchChoice, whose
 * returned text is empty when the choice is accepted. No run is started, and the files named here
 * are never created by the tests.
 */
#include "app/core/bench_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zelt::app {
namespace {

BenchChoice Choice(std::vector<PrinterSpec> printers, WindowJob job, std::string file) {
  BenchChoice choice;
  choice.printers = std::move(printers);
  choice.job = job;
  choice.file = std::move(file);
  return choice;
}

// A choice is refused, with the reason, before any port opens.
TEST(BenchRun, ChoicesRefusedBeforeAnyPortOpens) {
  const PrinterSpec a{"a", "COM1", "", ""};
  const PrinterSpec b{"b", "COM2", "", ""};
  struct Case {
    const char* name;
    BenchChoice choice;
    const char* reason;  // part of the message; empty: accepted
  };
  // Firmware with a file would pass, as the "a file job" case shows, so the zero chunk size is the
  // only reason left to refuse.
  BenchChoice noChunk = Choice({a}, WindowJob::Firmware, "image.bin");
  noChunk.chunkSize = 0;
  // A recipe needs its file, not the main window job's; its retries are bounded as run's.
  const auto recipe = [&a](std::string file, recipe::RecipeRetries retries) {
    // The job is one that needs a file and gets none, so the accepted recipe case also proves that
    // this job's file is not asked for.
    BenchChoice choice = Choice({a}, WindowJob::Firmware, "");
    choice.runsRecipe = true;
    choice.recipe = std::move(file);
    choice.retries = retries;
    return choice;
  };
  const auto served = [&a](std::string address, std::string token) {
    BenchChoice choice = Choice({a}, WindowJob::InitializePrinter, "");
    choice.dashboard = {true, std::move(address), std::move(token)};
    return choice;
  };
  // The address would be refused if it were served; with serving off it must not matter.
  BenchChoice notServed = served("nonsense", "");
  notServed.dashboard.serve = false;
  // Bounds are tried from both sides: 100 retries and 60 seconds pass, 101 and 60.5 do not. NaN
  // has its own case because it compares false with every number, so a plain "below 0 or above 60"
  // test would let it through.
  const std::vector<Case> cases = {
      {"no printers", Choice({}, WindowJob::Firmware, "image.bin"), "Add at least one printer"},
      {"no file", Choice({a}, WindowJob::RawFile, ""), "Choose the file to send"},
      {"no font", Choice({a}, WindowJob::TrueTypeFont, ""), "Choose the font to send"},
      {"not a line's job", Choice({a}, WindowJob::CrcTest, ""), "does not run on a production line"},
      {"no chunk size", noChunk, "chunk size"},
      {"no label", Choice({{"", "COM1", "", ""}}, WindowJob::InitializePrinter, ""), "label"},
      {"one port twice", Choice({a, {"c", "COM1", "", ""}}, WindowJob::InitializePrinter, ""), "COM1"},
      {"one label twice", Choice({a, {"a", "COM2", "", ""}}, WindowJob::InitializePrinter, ""), "'a'"},
      {"a file job", Choice({a, b}, WindowJob::Firmware, "image.bin"), ""},
      {"a job without a file", Choice({a, b}, WindowJob::ChangeMode, ""), ""},
      {"no recipe", recipe("", {}), "Choose the recipe to run"},
      {"a recipe", recipe("bench.toml", {100, 60}), ""},
      {"too many retries", recipe("bench.toml", {101, 5}), "Retries must be from 0 to 100"},
      {"negative retries", recipe("bench.toml", {-1, 5}), "Retries must be from 0 to 100"},
      {"a long retry delay", recipe("bench.toml", {1, 60.5}), "retry delay"},
      {"no retry delay", recipe("bench.toml", {1, std::nan("")}), "retry delay"},
      {"the dashboard on loopback", served("127.0.0.1:0", ""), ""},
      {"the dashboard's port", served("127.0.0.1:70000", ""), "The dashboard's address"},
      {"the dashboard's host", served("example.org:80", ""), "The dashboard's address"},
      {"the dashboard's token", served("127.0.0.1:0", "a b"), "The dashboard's token"},
      {"no dashboard, no check", notServed, ""},
  };
  for (const Case& c : cases) {
    const std::string reason = CheckBenchChoice(c.choice, Settings{});
    // An empty reason needs its own branch: find("") succeeds at position 0 of any text, so the
    // search below would pass even for a refused choice.
    if (std::string(c.reason).empty()) {
      EXPECT_EQ(reason, "") << c.name;
    } else {
      EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    }
  }
}

TEST(BenchRun, JobsAsTheMainWindowNamesThem) {
  EXPECT_EQ(BenchJobName(WindowJob::Firmware), "Download Firmware");
  for (const WindowJob job : BenchJobs()) {
    EXPECT_FALSE(BenchJobName(job).empty());
    // The job is built from a choice without printers, so building must not depend on them; the
    // file name is there for the jobs that read one.
    EXPECT_TRUE(BenchPrinterJob(Choice({}, job, "file")) != nullptr);
  }
}

}  // namespace
}  // namespace zelt::app
