#pragma once

// zelt-dl run as a program: a fixture with a settings file of its own and COM1 wired to
// a pseudo-terminal.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/child_process.h"
#include "support/bytes.h"
#include "support/pty_pair.h"
#include "support/test_paths.h"

namespace zelt::test {

namespace fs = std::filesystem;

// `count` bytes holding every byte value, in a run that repeats at no common chunk size.
inline std::string Pattern(std::size_t count) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 31 + i / 251) & 0xFF);
  return bytes;
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Runs zelt-dl with a settings file of its own in a temporary folder and COM1 wired to
// a pseudo-terminal; nothing of the user's environment reaches it.
class ZeltDlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zelt-dl-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    env_ = {{"ZELT_CONFIG", (folder_ / "settings.ini").string()},
            {"ZELT_PORT_COM1", printer_.SlavePath()},
            {"PATH", "/usr/bin:/bin"}};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* value = std::getenv(name)) env_[name] = value;
    }
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A file of the test's folder holding `bytes`; its path.
  std::string File(const std::string& name, const std::string& bytes) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  ChildResult Run(std::vector<std::string> args, std::optional<std::string> stdinText = std::nullopt) {
    ChildRun run;
    run.args = std::move(args);
    run.stdinText = std::move(stdinText);
    return Run(std::move(run));
  }
  ChildResult Run(ChildRun run) {
    run.env = env_;
    ChildResult result = RunChild(ZeltDlPath(), run);
    EXPECT_FALSE(result.timedOut) << "zelt-dl did not finish";
    return result;
  }

  // What reached the printer. zelt-dl has exited by now, so everything it sent is
  // waiting; asking for one byte more shows a surplus.
  Bytes Arrived(std::size_t expected) { return printer_.Read(expected + 1, std::chrono::milliseconds(200)); }

  fs::path folder_;
  std::map<std::string, std::string> env_;
  PtyPair printer_;
};

}  // namespace zelt::test
