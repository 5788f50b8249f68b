// A dry run plans what a real run then sends without opening anything; a trace holds
// every byte of a run in order, the radio password hidden, and a failing run's trace
// ends with its reason.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/cli/recipe_fixture.h"
#include "e2e/zelt_dl_fixture.h"
#include "support/pty_pair.h"

namespace zelt::test {
namespace {

// The plan's rows: step title -> BYTES cell, and the CRC cell of each step.
struct PlanRow {
  std::string step;
  std::size_t bytes = 0;
  std::string time;
  std::string crc;
  std::string result;
};

std::vector<PlanRow> PlanRows(const std::string& out) {
  std::vector<PlanRow> rows;
  // "... 1/6 firmware  20189  0:02  C5F5  ready": the step, bytes, time, CRC, result.
  const std::regex row(
      R"((\d+/\d+ [^ ]+(?: [A-Z])?)  +(\d+)  +((?:\d+:)?\d+:\d\d(?: \+ transfer)?|-)  +(\S+)  +(ready|cannot run))");
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, row)) {
      rows.push_back({match[1], std::stoul(match[2]), match[3], match[4], match[5]});
    }
  }
  return rows;
}

// Every byte a --trace-full trace shows, in order; a hidden byte as '*'.
std::string TracedBytes(const std::string& trace) {
  std::string bytes;
  const std::regex dumpLine(R"(^ +[0-9a-f]{6}  ((?:(?:[0-9a-f]{2}|\*\*) )+))");
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, dumpLine)) continue;
    std::istringstream cells(match[1].str());
    for (std::string cell; cells >> cell;) {
      bytes += cell == "**" ? '*' : static_cast<char>(std::stoi(cell, nullptr, 16));
    }
  }
  return bytes;
}

std::size_t WrittenInTrace(const std::string& trace) {
  std::size_t total = 0;
  const std::regex write(R"(  write (\d+) bytes?)");
  for (auto it = std::sregex_iterator(trace.begin(), trace.end(), write); it != std::sregex_iterator();
       ++it) {
    total += std::stoul((*it)[1]);
  }
  return total;
}

TEST_F(ZeltDlRecipeTest, ADryRunPlansTheBytesARealRunThenSends) {
  const std::string recipe = WriteRecipe();
  std::string statusLines;
  std::vector<std::size_t> lengths;
  SingleRunStreams(&statusLines, &lengths);

  const ChildResult plan = Run({"--port", "COM1", "--dry-run", "run", recipe});
  EXPECT_EQ(plan.exitCode, 0) << plan.out << plan.err;
  EXPECT_TRUE(Arrived(0).empty()) << "the dry run wrote to the printer";
  const std::vector<PlanRow> rows = PlanRows(plan.out);
  ASSERT_EQ(rows.size(), 6u) << plan.out;
  const char* const titles[] = {"1/6 firmware", "2/6 font B", "3/6 font C",
                                "4/6 table D",  "5/6 radio",  "6/6 init"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].step, titles[i]) << plan.out;
    EXPECT_EQ(rows[i].bytes, lengths[i]) << rows[i].step << "\n" << plan.out;
    EXPECT_EQ(rows[i].result, "ready") << plan.out;
  }
  // The firmware's CRC is the one the real run reports.
  EXPECT_TRUE(Contains(statusLines, "CRC=" + rows[0].crc)) << rows[0].crc << " / " << statusLines;
  EXPECT_TRUE(Contains(plan.out, "A real run can start")) << plan.out;

  // What can be told without opening the device: the plan all the same, and exit 1
  // naming the device and why a real run would fail there. A regular file takes a
  // job's stream as a capture, but no serial line's settings.
  File("capture.bin", "");
  const std::string absent = (folder_ / "absent").string();
  const std::string capture = (folder_ / "capture.bin").string();
  const struct {
    const char* entry;
    std::string device;
    std::string said;  // empty: a real run can start
  } devices[] = {
      {"COM1", absent, absent + " is not there"},
      {"COM1", capture, capture + " is a regular file, not a serial device"},
      {"COM1", "tcp://printer:99999", "tcp://printer:99999 is no network printer's address: "},
      {"COM7", capture, ""},  // keeps the device's line settings: sets none
      {"LPT1", capture, ""},
  };
  for (const auto& device : devices) {
    SCOPED_TRACE(std::string(device.entry) + " " + device.device);
    env_[std::string("ZELT_PORT_") + device.entry] = device.device;
    const ChildResult checked = Run({"--port", device.entry, "--dry-run", "run", recipe});
    EXPECT_EQ(checked.exitCode, device.said.empty() ? 0 : 1) << checked.out << checked.err;
    EXPECT_EQ(PlanRows(checked.out).size(), 6u) << checked.out;
    EXPECT_TRUE(Contains(checked.out, device.said.empty() ? "A real run can start" : device.said))
        << checked.out;
    env_.erase(std::string("ZELT_PORT_") + device.entry);
  }
}

// Times read as the rest of the tool writes them: an hour's pause is "1:00:00", and on a
// port without a line speed the bytes' time is added by the transfer.
TEST_F(ZeltDlRecipeTest, ADryRunTellsTimesAsTheToolDoes) {
  File("capture.bin", "");
  env_["ZELT_PORT_LPT1"] = (folder_ / "capture.bin").string();
  std::ofstream(folder_ / "hour.toml") << "format = 1\n[[step]]\njob = \"pause\"\nseconds = 3600\n"
                                          "[[step]]\njob = \"init\"\n";
  const ChildResult plan = Run({"--port", "LPT1", "--dry-run", "run", (folder_ / "hour.toml").string()});
  EXPECT_EQ(plan.exitCode, 0) << plan.out << plan.err;
  const std::vector<PlanRow> rows = PlanRows(plan.out);
  ASSERT_EQ(rows.size(), 2u) << plan.out;
  EXPECT_EQ(rows[0].time, "1:00:00") << plan.out;
  EXPECT_EQ(rows[1].time, "-") << plan.out;
  EXPECT_TRUE(std::regex_search(plan.out, std::regex(R"(all  +\d+  +1:00:00 \+ transfer  )"))) << plan.out;
}

TEST_F(ZeltDlRecipeTest, ThePlanShowsTheCrcOfEachFirmwareStepAndOfNoOther) {
  // DL firmware sends its CRC too, though its status line does not show it.
  File("dl.bin", "123456789");
  const std::string recipe = WriteRecipe("\n[[step]]\njob = \"dl-firmware\"\nfile = \"dl.bin\"\nsha256 = \"" +
                                         Sha256Of(folder_ / "dl.bin") + "\"\n");
  const ChildResult plan = Run({"--port", "COM1", "--dry-run", "run", recipe});
  EXPECT_EQ(plan.exitCode, 0) << plan.out << plan.err;
  const std::vector<PlanRow> rows = PlanRows(plan.out);
  ASSERT_EQ(rows.size(), 7u) << plan.out;
  EXPECT_NE(rows[0].crc, "-") << plan.out;
  for (std::size_t i = 1; i < 6; ++i) EXPECT_EQ(rows[i].crc, "-") << rows[i].step << "\n" << plan.out;
  EXPECT_EQ(rows[6].crc, "374B") << plan.out;
}

TEST_F(ZeltDlRecipeTest, ATraceHoldsEveryByteInOrderAndHidesThePassword) {
  const std::string recipe = WriteRecipe();
  const std::string tracePath = (folder_ / "run.trace").string();
  std::string arrived;
  const ChildResult result =
      RunReading({"--port", "COM1", "--trace", tracePath, "--trace-full", "run", recipe}, arrived);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string trace = ReadFile(tracePath);

  std::string expected = arrived;
  const std::size_t password = expected.find("pw=4711\r");
  ASSERT_NE(password, std::string::npos);
  expected.replace(password + 3, 4, "****");
  EXPECT_TRUE(TracedBytes(trace) == expected)
      << TracedBytes(trace).size() << " bytes traced, " << arrived.size() << " arrived";
  EXPECT_EQ(WrittenInTrace(trace), arrived.size());
  // Neither as text nor as hex (times and offsets may hold the digits by chance).
  EXPECT_FALSE(Contains(trace, "pw=4711")) << "the password is in the trace";
  EXPECT_FALSE(Contains(trace, "34 37 31 31")) << "the password is in the trace";
  EXPECT_TRUE(Contains(trace, "|pw=****.|")) << "the password's write is not shown hidden";
  EXPECT_TRUE(Contains(trace, "  open COM1\n")) << trace.substr(0, 400);
  EXPECT_TRUE(Contains(trace, "  line 115200 baud, 8 data bits, no parity, 1 stop bit\n"));
  ExpectEveryStepAndStatusLine(trace, result.out);
  EXPECT_TRUE(trace.ends_with("  end: done\n")) << trace.substr(trace.size() - 300);

  // Cut to the ends of each write, the counts still add up to what arrived.
  arrived.clear();
  ASSERT_EQ(RunReading({"--port", "COM1", "--trace", tracePath, "run", recipe}, arrived).exitCode, 0);
  const std::string cut = ReadFile(tracePath);
  EXPECT_EQ(WrittenInTrace(cut), arrived.size());
  EXPECT_TRUE(Contains(cut, " bytes not shown ...\n"));
}

// A trace that cannot be made says why (in the system's words where the system refused),
// and the run fails. A trace is a regular file of its own: a device such as /dev/full is
// refused before anything opens.
TEST_F(ZeltDlRecipeTest, ATraceThatCannotBeWrittenSaysWhy) {
  const struct {
    std::string trace;
    std::string said;
  } cases[] = {
      {(folder_ / "absent" / "x.trace").string(), "Cannot write the trace \"" +
                                                      (folder_ / "absent" / "x.trace").string() +
                                                      "\": No such file or directory\n"},
      {"/dev/full", "Cannot write the trace \"/dev/full\": it is not a regular file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trace);
    std::string arrived;
    const ChildResult result = RunReading({"--port", "COM1", "--trace", c.trace, "init"}, arrived);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.ends_with(c.said)) << result.err;
  }
}

// Each printer of a bench has its own trace; one that fails ends with the reason.
TEST_F(ZeltDlRecipeTest, ABenchTracesEachPrinterAndAFailureEndsItsTrace) {
  File("image.bin", Pattern(3000));
  const std::string image = (folder_ / "image.bin").string();
  const fs::path printers = folder_ / "bench.txt";
  std::ofstream(printers) << "left COM1\nmissing COM3 " << (folder_ / "absent").string() << "\n";
  const fs::path traces = folder_ / "traces";
  ChildRun run;
  run.args = {"--printers", printers.string(), "--trace", traces.string(), "firmware", image};
  std::string left;
  const ChildResult result = RunReading(std::move(run), {{&printer_, &left}});
  EXPECT_EQ(result.exitCode, 1) << result.err;

  const std::string leftTrace = ReadFile(traces / "left.trace");
  EXPECT_EQ(WrittenInTrace(leftTrace), left.size());
  EXPECT_TRUE(Contains(leftTrace, "  status: 3000 Bytes  CRC=")) << leftTrace.substr(leftTrace.size() - 300);
  EXPECT_TRUE(leftTrace.ends_with("  end: done\n")) << leftTrace.substr(leftTrace.size() - 300);
  const std::string missingTrace = ReadFile(traces / "missing.trace");
  EXPECT_TRUE(Contains(missingTrace, "  open ")) << missingTrace;
  EXPECT_TRUE(Contains(missingTrace, "No such file or directory")) << missingTrace;
  EXPECT_TRUE(missingTrace.ends_with("  end: failed (exit 1)\n")) << missingTrace;
}

}  // namespace
}  // namespace zelt::test
