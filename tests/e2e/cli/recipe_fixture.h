#pragma once

// A folder holding a recipe of six steps (firmware, two fonts, a table, a radio preset,
// init) with its files, and zelt-dl run while the printers' sides keep reading.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/zelt_dl_fixture.h"
#include "support/pty_pair.h"
#include "support/test_paths.h"

namespace zelt::test {

using namespace std::chrono_literals;

inline const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";  // fonts-dejavu-core

inline std::string Sha256Of(const fs::path& path) {
  ChildRun run;
  run.args = {"-c", "sha256sum < \"$0\" | cut -c1-64", path.string()};
  run.env = {{"PATH", "/usr/bin:/bin"}};
  const ChildResult result = RunChild("/bin/sh", run);
  return result.out.substr(0, 64);
}

// A trace tells each step of the six-step recipe and, in order, every status line a run
// printed (`statusLines`, one a line), as a single run of each command does.
inline void ExpectEveryStepAndStatusLine(const std::string& trace, const std::string& statusLines) {
  for (const char* step : {"Step 1/6 firmware", "Step 2/6 font B", "Step 3/6 font C", "Step 4/6 table D",
                           "Step 5/6 radio", "Step 6/6 init"}) {
    EXPECT_NE(trace.find(std::string("  message: ") + step + "\n"), std::string::npos) << step;
  }
  std::istringstream lines(statusLines);
  std::size_t at = 0;
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    at = trace.find("  status: " + line + "\n", at);
    ASSERT_NE(at, std::string::npos) << "status line " << count + 1 << ": " << line;
  }
  EXPECT_EQ(count, 4);  // the firmware, the two fonts and the table
}

// A folder holding a recipe of six steps and its files; fontconfig of the child sees no
// font of the machine.
class ZeltDlRecipeTest : public ZeltDlTest {
 protected:
  void SetUp() override {
    ZeltDlTest::SetUp();
    ASSERT_TRUE(fs::exists(kDejaVu / "DejaVuSansMono-Oblique.ttf")) << "install fonts-dejavu-core";
    fs::create_directories(folder_ / "fonts");
    fs::copy_file(kDejaVu / "DejaVuSansMono-Oblique.ttf", folder_ / "fonts" / "Body.ttf");
    fs::copy_file(kDejaVu / "DejaVuSansMono-Bold.ttf", folder_ / "fonts" / "Head.ttf");
    std::string config = ReadFile(std::string(FixturesFolder()) + "/fonts/fonts.conf.in");
    config.replace(config.find("@FONT_DIR@"), 10, (folder_ / "no-fonts").string());
    config.replace(config.find("@CACHE_DIR@"), 11, (folder_ / "cache").string());
    std::ofstream(folder_ / "fonts.conf") << config;
    env_["FONTCONFIG_FILE"] = (folder_ / "fonts.conf").string();
    std::ofstream(folder_ / "settings.ini") << "[radio]\npassword = 4711\n";
    File("image.bin", Pattern(20000));
    File("codes.tbl", Pattern(3000));
  }

  // The six-step recipe, with `extra` after it.
  std::string WriteRecipe(const std::string& extra = {}) {
    const std::string text =
        "format = 1\nproduct = \"Printer v2, bench B\"\n\n"
        "[[step]]\njob = \"firmware\"\nfile = \"image.bin\"\nsha256 = \"" +
        Sha256Of(folder_ / "image.bin") +
        "\"\nchunk-size = 256\n\n"
        "[[step]]\njob = \"font\"\nfile = \"fonts/Body.ttf\"\nslot = \"TB\"\nsha256 = \"" +
        Sha256Of(folder_ / "fonts" / "Body.ttf") +
        "\"\n\n"
        "[[step]]\njob = \"font\"\nfile = \"fonts/Head.ttf\"\nslot = \"TC\"\nsha256 = \"" +
        Sha256Of(folder_ / "fonts" / "Head.ttf") +
        "\"\n\n"
        "[[step]]\njob = \"table\"\nfile = \"codes.tbl\"\nslot = \"TD\"\nsha256 = \"" +
        Sha256Of(folder_ / "codes.tbl") +
        "\"\n\n"
        "[[step]]\njob = \"radio\"\nchannel = 25\n\n"
        "[[step]]\njob = \"init\"\n" +
        extra;
    return File("bench.toml", text);
  }

  // Runs zelt-dl while the printers' sides keep reading, so long downloads never stall
  // on a full line; what each received lands in its string.
  ChildResult RunReading(ChildRun run, std::vector<std::pair<PtyPair*, std::string*>> printers) {
    run.whileRunning = [printers, inner = run.whileRunning](pid_t child) {
      std::vector<std::thread> readers;
      for (const auto& [pty, arrived] : printers) {
        readers.emplace_back([child, pty, arrived] {
          for (;;) {
            const Bytes got = pty->ReadUntilQuiet(100ms);
            arrived->append(got.begin(), got.end());
            siginfo_t info{};
            // Ended (not yet reaped) or gone: the rest is read below.
            if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
                info.si_pid != 0) {
              return;
            }
          }
        });
      }
      if (inner) inner(child);
      for (std::thread& reader : readers) reader.join();
    };
    ChildResult result = Run(std::move(run));
    for (const auto& [pty, arrived] : printers) {
      const Bytes rest = pty->ReadUntilQuiet(300ms);
      arrived->append(rest.begin(), rest.end());
    }
    return result;
  }
  ChildResult RunReading(std::vector<std::string> args, std::string& arrived) {
    ChildRun run;
    run.args = std::move(args);
    return RunReading(std::move(run), {{&printer_, &arrived}});
  }

  // What the six commands of the recipe send on COM1, one run each.
  // `lengths`: what each run sent.
  std::string SingleRunStreams(std::string* statusLines = nullptr,
                               std::vector<std::size_t>* lengths = nullptr) {
    const std::vector<std::vector<std::string>> singles = {
        {"firmware", (folder_ / "image.bin").string(), "--chunk-size", "256"},
        {"font", (folder_ / "fonts" / "Body.ttf").string(), "--slot", "TB"},
        {"font", (folder_ / "fonts" / "Head.ttf").string(), "--slot", "TC"},
        {"table", (folder_ / "codes.tbl").string(), "--slot", "TD"},
        {"radio", "--channel", "25"},
        {"init"},
    };
    std::string streams;
    for (const auto& command : singles) {
      std::vector<std::string> args = {"--port", "COM1"};
      args.insert(args.end(), command.begin(), command.end());
      std::string arrived;
      const ChildResult single = RunReading(args, arrived);
      EXPECT_EQ(single.exitCode, 0) << command.front() << ": " << single.err;
      EXPECT_FALSE(arrived.empty()) << command.front();
      streams += arrived;
      if (lengths != nullptr) lengths->push_back(arrived.size());
      if (statusLines != nullptr) *statusLines += single.out;
    }
    return streams;
  }
};

}  // namespace zelt::test
