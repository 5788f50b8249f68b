// Several printers in one zelt-dl run, on pseudo-terminals and virtual printers.

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "e2e/printer_sim_process.h"
#include "e2e/zelt_dl_fixture.h"
#include "support/json_check.h"

namespace zelt::test {
namespace {

using namespace std::chrono_literals;

std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The summary row of a label: its cells split on blanks.
std::string SummaryRow(const std::string& out, const std::string& label) {
  for (const std::string& line : Lines(out)) {
    if (line.rfind(label + " ", 0) == 0) return line;
  }
  return {};
}

class ZeltDlLineTest : public ZeltDlTest {
 protected:
  fs::path WriteFile(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string Firmware(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return WriteFile("image.bin", body).string();
  }
};

// Three printers, one of them missing: the other two get exactly the bytes a
// single run sends, the run fails, and the summary, the JSON objects and the logs
// name the missing one.
TEST_F(ZeltDlLineTest, ThreePrintersOneMissing) {
  const std::string image = Firmware(3000);
  const ChildResult single = Run({"--port", "COM1", "firmware", image});
  ASSERT_EQ(single.exitCode, 0) << single.err;
  const Bytes reference = printer_.ReadUntilQuiet();
  ASSERT_GT(reference.size(), 3000u);

  PtyPair second;
  const fs::path printers = WriteFile("bench.txt",
                                      "# the bench, left to right\n"
                                      "left   COM1\n"
                                      "middle COM2 " +
                                          second.SlavePath() +
                                          "   # by-path in real life\n"
                                          "\n"
                                          "right  COM3 " +
                                          (folder_ / "absent").string() + "\n");
  const fs::path logs = folder_ / "logs";
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const ChildResult line = Run({"--printers", printers.string(), "--progress", "json", "--log-dir",
                                  logs.string(), "firmware", image});
    EXPECT_EQ(line.exitCode, 1) << line.err;
    EXPECT_EQ(printer_.ReadUntilQuiet(), reference);
    EXPECT_EQ(second.ReadUntilQuiet(), reference);

    // The summary: both printers OK with the CRC, the missing one failed with the reason.
    const std::string crc = single.out.substr(single.out.find("CRC=") + 4, 4);
    EXPECT_NE(SummaryRow(line.out, "left").find("OK"), std::string::npos) << line.out;
    EXPECT_NE(SummaryRow(line.out, "left").find(crc), std::string::npos) << line.out;
    EXPECT_NE(SummaryRow(line.out, "middle").find("OK"), std::string::npos) << line.out;
    const std::string right = SummaryRow(line.out, "right");
    EXPECT_NE(right.find("FAILED"), std::string::npos) << line.out;
    EXPECT_NE(right.find("No such file or directory"), std::string::npos) << line.out;

    // Every JSON object names its printer; the last one is the summary.
    const std::vector<std::string> objects = Lines(line.err);
    ASSERT_FALSE(objects.empty());
    bool sawProgress = false;
    for (std::size_t i = 0; i + 1 < objects.size(); ++i) {
      EXPECT_EQ(objects[i].rfind("{\"label\":\"", 0), 0u) << objects[i];
      EXPECT_NE(objects[i].find("\"port\":\""), std::string::npos) << objects[i];
      sawProgress = sawProgress || objects[i].find("\"sent\":") != std::string::npos;
    }
    EXPECT_TRUE(sawProgress) << line.err;
    EXPECT_EQ(objects.back().rfind("{\"summary\":[", 0), 0u) << objects.back();
    EXPECT_NE(objects.back().find("\"passed\":2,\"failed\":1"), std::string::npos) << objects.back();

    // One log per printer and a summary, appended run after run.
    const std::string leftLog = ReadText(logs / "left.log");
    EXPECT_NE(leftLog.find("result OK"), std::string::npos) << leftLog;
    EXPECT_NE(leftLog.find("CRC=" + crc), std::string::npos) << leftLog;
    EXPECT_NE(ReadText(logs / "right.log").find("No such file or directory"), std::string::npos);
    const std::string summary = ReadText(logs / "summary.log");
    std::size_t runs = 0;
    for (std::size_t at = summary.find("== "); at != std::string::npos; at = summary.find("== ", at + 1))
      ++runs;
    EXPECT_EQ(runs, static_cast<std::size_t>(run)) << summary;
  }
}

// A printers file in Latin-1: every JSON line is valid UTF-8 and parses, the bytes read
// as Latin-1; a device that does not open is pointed back to its line of the file.
TEST_F(ZeltDlLineTest, JsonStaysUtf8ForALatin1PrintersFile) {
  const std::string image = Firmware(500);
  PtyPair second;
  const std::string absent = (folder_ /
                              "abs\xFF"
                              "ent")
                                 .string();
  const fs::path printers = WriteFile("bench-\xE9.txt",
                                      "u\xFFv COM1\n"
                                      "l\xE9"
                                      "ft COM2 " +
                                          second.SlavePath() +
                                          "\n"
                                          "caf\xC3\xA9 COM3 " +
                                          absent + "\n");
  const ChildResult line = Run({"--printers", printers.string(), "--progress", "json", "firmware", image});
  EXPECT_EQ(line.exitCode, 1) << line.err;
  const std::vector<std::string> objects = Lines(line.err);
  ASSERT_GT(objects.size(), 3u);
  for (const std::string& object : objects) EXPECT_EQ(JsonCheck::Problem(object), "") << object;
  EXPECT_NE(line.err.find("{\"label\":\"u\xC3\xBFv\""), std::string::npos) << line.err;
  EXPECT_NE(line.err.find("\"label\":\"l\xC3\xA9"
                          "ft\""),
            std::string::npos)
      << line.err;
  EXPECT_NE(line.err.find("\"label\":\"caf\xC3\xA9\""), std::string::npos) << line.err;  // UTF-8 kept
  EXPECT_NE(line.err.find("abs\xC3\xBF"
                          "ent"),
            std::string::npos)
      << line.err;
  EXPECT_NE(objects.back().find("\"passed\":2,\"failed\":1"), std::string::npos) << objects.back();
  // The open failure names the file's line, not --device.
  EXPECT_NE(line.err.find(R"(check the device at )"), std::string::npos) << line.err;
  EXPECT_NE(line.err.find("bench-\xC3\xA9.txt:3"), std::string::npos) << line.err;
  EXPECT_EQ(line.err.find("--device"), std::string::npos) << line.err;
}

// Without a terminal: one line per printer and state; a port named twice is refused.
TEST_F(ZeltDlLineTest, StateLinesAndUsageErrors) {
  PtyPair second;
  env_["ZELT_PORT_COM2"] = second.SlavePath();
  const ChildResult run = Run({"--port", "COM1", "--port", "com2", "init"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(printer_.ReadUntilQuiet(), B("^default\r\n"));
  EXPECT_EQ(second.ReadUntilQuiet(), B("^default\r\n"));
  for (const std::string label : {"COM1", "COM2"}) {
    EXPECT_NE(run.err.find(label + " " + label + ": opening\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(label + " " + label + ": sending\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(label + " " + label + ": done"), std::string::npos) << run.err;
  }

  const struct {
    std::vector<std::string> args;
    std::string message;
  } refused[] = {
      {{"--port", "COM1", "--port", "com1", "init"}, "The port COM1 is named twice"},
      {{"--printers", WriteFile("twice.txt", "a COM1 /dev/null\nb COM2 /dev/../dev/null\n").string(), "init"},
       "The port /dev/../dev/null is named twice"},
      {{"--printers", WriteFile("bad.txt", "a COM1\nb LPT9\n").string(), "init"},
       "bad.txt:2: unknown port entry"},
      {{"--port", "COM1", "--port", "COM2", "--device", "/dev/null", "init"},
       "--device names the device of one"},
      // A station would wait for ever for these to appear.
      {{"--station", "--printers", WriteFile("folder.txt", "a COM1 /tmp\n").string(), "init"},
       "folder.txt:1 'a', /tmp, is a folder: a station waits"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.message);
    const ChildResult result = Run(c.args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  EXPECT_TRUE(printer_.ReadUntilQuiet(100ms).empty());
}

// A printer whose reader vanishes part-way fails; the other completes.
TEST_F(ZeltDlLineTest, ReaderVanishesMidJob) {
  // About 5.7 s at 115200 baud: far more than a pseudo-terminal buffers, so the job is
  // still sending when the reader goes.
  const std::string image = Firmware(64 * 1024);
  const std::string steady = (folder_ / "steady").string();
  const std::string fading = (folder_ / "fading").string();
  SimProcess keeps({"--link", steady, "--baud", "115200", "--jobs", "1"});
  SimProcess leaves({"--link", fading, "--baud", "115200"});
  ASSERT_TRUE(keeps.WaitFor(true, "listening")) << keeps.err;
  ASSERT_TRUE(leaves.WaitFor(true, "listening")) << leaves.err;
  const fs::path printers =
      WriteFile("bench.txt", "steady COM1 " + steady + "\nfading COM2 " + fading + "\n");

  ChildRun run;
  run.args = {"--printers", printers.string(), "firmware", image};
  // The reader goes once zelt-dl holds the printer's device open and is sending.
  const fs::path device = fs::read_symlink(fading);
  run.whileRunning = [&](pid_t child) {
    const auto holds = [&] {
      std::error_code error;
      for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(child) + "/fd", error)) {
        if (fs::read_symlink(fd.path(), error) == device) return true;
      }
      return false;
    };
    for (int i = 0; i < 1000 && !holds(); ++i) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(500ms);
    kill(leaves.Pid(), SIGKILL);
  };
  const ChildResult result = Run(std::move(run));
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(SummaryRow(result.out, "steady").find("OK"), std::string::npos) << result.out;
  const std::string fadingRow = SummaryRow(result.out, "fading");
  EXPECT_NE(fadingRow.find("FAILED"), std::string::npos) << result.out;
  EXPECT_NE(fadingRow.find("Write to port failed"), std::string::npos) << result.out;
  ASSERT_TRUE(keeps.WaitFor(false, "\n")) << keeps.err;
  EXPECT_NE(keeps.out.find("65536/65536 bytes"), std::string::npos) << keeps.out;
  EXPECT_NE(keeps.out.find("-> OK"), std::string::npos) << keeps.out;
}

// The station serves a printer that appears, goes away and appears again: two passes.
TEST_F(ZeltDlLineTest, StationServesPrinterAfterPrinter) {
  const std::string link = (folder_ / "printer").string();
  const fs::path logs = folder_ / "logs";
  ChildRun run;
  run.args = {"--port", "COM1", "--station", "--log-dir", logs.string(), "init"};
  env_["ZELT_PORT_COM1"] = link;
  std::string reports;
  run.whileRunning = [&](pid_t child) {
    for (int pass = 1; pass <= 2; ++pass) {
      std::this_thread::sleep_for(300ms);  // the station waits for the printer meanwhile
      SimProcess sim({"--link", link, "--jobs", "1", "--idle-ms", "200"});
      sim.WaitFor(false, "\n", 10s);
      sim.Wait();  // the printer leaves: its link goes
      reports += sim.out;
    }
    std::this_thread::sleep_for(500ms);
    kill(child, SIGINT);
  };
  const ChildResult result = Run(std::move(run));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Lines(reports).size(), 2u) << reports;
  EXPECT_NE(reports.find("initialise \"^default\" -> OK"), std::string::npos) << reports;
  const std::string row = SummaryRow(result.out, "COM1");
  std::istringstream cells(row);
  std::string label, port, passes, failures;
  cells >> label >> port >> passes >> failures;
  EXPECT_EQ(passes, "2") << result.out;
  EXPECT_EQ(failures, "0") << result.out;
  EXPECT_NE(result.err.find("Station stopped"), std::string::npos) << result.err;
  const std::string log = ReadText(logs / "_COM1.log");
  std::size_t passesLogged = 0;
  for (std::size_t at = log.find("result OK"); at != std::string::npos; at = log.find("result OK", at + 1)) {
    ++passesLogged;
  }
  EXPECT_EQ(passesLogged, 2u) << log;
}

}  // namespace
}  // namespace zelt::test
