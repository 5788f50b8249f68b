// A bench run with the command line's options: a recipe as the job (checked before any
// port opens, run on every printer with its retries), a log folder and a dashboard.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/core/bench_run.h"
#include "app/core/bench_session.h"
#include "support/fake_os_port.h"
#include "support/temp_file.h"
#include "util/sha256.h"

namespace zelt::app {
namespace {

namespace fs = std::filesystem;
using test::FakeDevice;
using test::FakeOsPort;
using test::TempFolder;

constexpr const char* kNeverOpens = "/dev/never-opens";

// Printers on fake ports: one that opens and takes every byte, one (its device
// kNeverOpens) that never opens.
class BenchRunOptionsTest : public ::testing::Test {
 protected:
  BenchSystem System() {
    auto clock = std::make_shared<SystemClock>();
    BenchSystem system = SystemBench(Settings{});
    system.makeOsPort = [this](const Settings& settings) -> std::unique_ptr<OsPort> {
      for (const auto& [entry, device] : settings.runDevices) {
        if (device == kNeverOpens) return std::make_unique<FakeOsPort>(refusing_);
      }
      return std::make_unique<FakeOsPort>(taking_);
    };
    return system;
  }

  // A recipe beside its files: init, then a raw file.
  std::string Recipe(const std::string& rawText, const std::string& extra = "") {
    folder_.Write("label.prn", rawText);
    const std::vector<std::uint8_t> raw(rawText.begin(), rawText.end());
    return folder_.Write("bench.toml",
                         "format = 1\n\n[[step]]\njob = \"init\"\n\n[[step]]\njob = \"raw\"\n"
                         "file = \"label.prn\"\nsha256 = \"" +
                             Sha256Hex(raw) + "\"\n" + extra);
  }

  static BenchChoice RecipeChoice(std::vector<PrinterSpec> printers, const std::string& recipe) {
    BenchChoice choice;
    choice.printers = std::move(printers);
    choice.runsRecipe = true;
    choice.recipe = recipe;
    choice.retries = {2, 0};
    return choice;
  }

  static std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TempFolder folder_;
  FakeDevice taking_;
  FakeDevice refusing_{.opens = false};
};

TEST_F(BenchRunOptionsTest, ARecipeWithAnErrorIsRefusedWithItsLineBeforeAnyPortOpens) {
  struct Case {
    const char* name;
    std::string recipe;
    const char* reason;  // besides the recipe's file and line
  };
  const std::vector<Case> cases = {
      {"a step's key", Recipe("LABEL", "\n[[step]]\njob = \"radio\"\nchannel = 7\n"), "channel"},
      {"no such recipe", (folder_.path() / "missing.toml").string(), "missing.toml"},
  };
  for (const Case& c : cases) {
    BenchRun run(RecipeChoice({{"a", "COM1", "", ""}}, c.recipe), System());
    const std::string problem = run.Start();
    EXPECT_NE(problem.find(c.reason), std::string::npos) << c.name << ": " << problem;
    EXPECT_FALSE(run.Running()) << c.name;
  }
  // A file changed after the recipe pinned it: named with the line of its `file` key.
  const std::string recipe = Recipe("LABEL");
  folder_.Write("label.prn", "CHANGED");
  const std::string changed = BenchRun(RecipeChoice({{"a", "COM1", "", ""}}, recipe), System()).Start();
  EXPECT_NE(changed.find("bench.toml:9"), std::string::npos) << changed;
  EXPECT_NE(changed.find("sha256"), std::string::npos) << changed;
  EXPECT_TRUE(taking_.opened.empty());
}

TEST_F(BenchRunOptionsTest, ARecipeRunsOnEveryPrinterWithItsRetriesAndLeavesItsLogs) {
  const std::string logs = (folder_.path() / "logs").string();
  BenchChoice choice =
      RecipeChoice({{"good", "COM1", "", ""}, {"bad", "COM2", kNeverOpens, ""}}, Recipe("LABEL-BYTES"));
  choice.logDir = logs;
  BenchRun run(choice, System());
  ASSERT_EQ(run.Start(), "");
  // As a window's timer follows it: the tick that sees the end shows the final rows.
  BenchView view(false);
  while (!run.UpdateView(view)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(view.Totals().done, 1);
  EXPECT_EQ(view.Totals().failed, 1);

  const std::vector<PrinterRow> rows = run.Rows();
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0].state, PrinterState::Done);
  EXPECT_EQ(rows[0].steps, 2);
  EXPECT_EQ(rows[0].retries, 0);
  const std::vector<std::uint8_t> sent = taking_.AllBytes();
  const std::string bytes(sent.begin(), sent.end());
  EXPECT_NE(bytes.find("LABEL-BYTES"), std::string::npos);
  // The first step never opened its port: tried twice more, then the recipe failed.
  EXPECT_EQ(rows[1].state, PrinterState::Failed);
  EXPECT_EQ(rows[1].retries, 2);
  EXPECT_EQ(refusing_.opened.size(), 3U);

  EXPECT_TRUE(run.RecordProblems().empty());
  const std::string goodLog = ReadText(fs::path(logs) / "good.log");
  EXPECT_NE(goodLog.find("run: " + BenchRunText(choice)), std::string::npos) << goodLog;
  EXPECT_NE(goodLog.find("result OK"), std::string::npos) << goodLog;
  EXPECT_NE(ReadText(fs::path(logs) / "bad.log").find("result FAILED"), std::string::npos);
  const std::string summary = ReadText(fs::path(logs) / "summary.log");
  EXPECT_NE(summary.find("Printers OK: 1, failed: 1"), std::string::npos) << summary;
}

TEST_F(BenchRunOptionsTest, WhatARunCannotUseRefusesItsStartWithNothingStarted) {
  BenchChoice choice;
  choice.printers = {{"a", "COM1", "", ""}};
  choice.job = WindowJob::InitializePrinter;

  // A log folder that is a file.
  BenchChoice logInFile = choice;
  logInFile.logDir = folder_.Write("taken", "x");
  // A dashboard address another server holds.
  auto clock = std::make_shared<SystemClock>();
  LineBoard otherBoard(*clock);
  BenchDashboard other({{}, {"127.0.0.1", 0}, "", {}}, otherBoard);
  BenchChoice busyAddress = choice;
  busyAddress.dashboard = {true, "127.0.0.1:" + std::to_string(other.Port()), ""};

  for (const auto& [name, refused, reason] : std::vector<std::tuple<std::string, BenchChoice, std::string>>{
           {"log folder", logInFile, "log folder"}, {"dashboard", busyAddress, "127.0.0.1"}}) {
    BenchRun run(refused, System());
    const std::string problem = run.Start();
    EXPECT_NE(problem.find(reason), std::string::npos) << name << ": " << problem;
    EXPECT_FALSE(run.Running()) << name;
    EXPECT_FALSE(run.Times().started) << name;
  }
  EXPECT_TRUE(taking_.opened.empty());
  other.Stop();
}

TEST_F(BenchRunOptionsTest, TheDashboardServesWithTheTokenGivenAndStopsWithTheRun) {
  BenchChoice choice;
  choice.printers = {{"a", "COM1", "", ""}};
  choice.job = WindowJob::InitializePrinter;
  choice.dashboard = {true, "127.0.0.1:0", "window-token-1234"};
  BenchRun run(choice, System());
  ASSERT_EQ(run.Start(), "");
  const std::optional<BenchServing> serving = run.Serving();
  ASSERT_TRUE(serving);
  ASSERT_FALSE(serving->urls.empty());
  EXPECT_EQ(serving->urls.front().rfind("http://127.0.0.1:", 0), 0U) << serving->urls.front();
  EXPECT_EQ(serving->token, "window-token-1234");
  EXPECT_FALSE(serving->tokenMade);
  run.Wait();
  EXPECT_EQ(run.Rows().at(0).state, PrinterState::Done);
}

}  // namespace
}  // namespace zelt::app
