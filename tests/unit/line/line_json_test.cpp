// The JSON lines of a run with several printers, text for text: line controllers and
// scripts read them, so key order, number forms and escapes are part of the line.

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "line/line_output.h"
#include "support/json_check.h"

namespace zelt {
namespace {

using namespace std::chrono_literals;

// Labels, ports and messages come from printers files, device paths and the jobs: any bytes.
const std::string kOddLabel = "a\"b\\c\tcaf\xC3\xA9 \xFF";
// E9 is a Latin-1 byte that has to become UTF-8, while 7F is valid as it stands and goes into the
// JSON unescaped.
const std::string kOddPort = "/dev/serial/by-id/usb-\xE9t\x7F";

// The port goes into the spec's third field, beside the fixed COM1. When it is empty the output
// shows COM1, otherwise it shows this one.
PrinterRow Row(std::string label, std::string port, PrinterState state) {
  PrinterRow row;
  row.spec = {std::move(label), "COM1", std::move(port), {}};
  row.state = state;
  const Clock::TimePoint start{};
  row.jobStart = start;
  // 11400 ms must come out as 11.4 in "seconds", without trailing zeros.
  row.jobEnd = start + 11400ms;
  return row;
}

PrinterRow Done() {
  PrinterRow row = Row("left", "", PrinterState::Done);
  // More than the 131072 in the status line; "bytes" in the JSON has to show this count of bytes
  // on the wire.
  row.wireBytes = 131262;
  row.statusLine = "131072 Bytes  CRC=86AC";
  row.crc = "86AC";
  return row;
}

PrinterRow Failed() {
  PrinterRow row = Row(kOddLabel, kOddPort, PrinterState::Failed);
  // Replaces the end set by Row(), which gives 0.25 seconds in the summary.
  row.jobEnd = *row.jobStart + 250ms;
  row.error = "Open port failed: \"x\"\nline 2";
  row.step = 2;
  row.steps = 6;
  row.stepJob = "font";
  row.retries = 1;
  return row;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(LineJsonTest, EventObjectsCarryTheLabelAndPortFirst) {
  std::ostringstream out;
  JsonEvents events(out);
  // Keeps the error text and the zero byte count of the failed row, to show that a state line
  // leaves both out while the job is still sending.
  PrinterRow sending = Failed();
  sending.state = PrinterState::Sending;
  events.OnState(Done());
  events.OnState(Failed());
  events.OnState(sending);
  events.OnMessage(Failed(), "Retry again?\r\x01 \xC3");
  // The rate is rounded to a whole number, 1234.6 to 1235, and zero step numbers are left out.
  events.OnProgress(Done(), {"firmware", 0, 0, 0, {512, 1300, 1234.6}, false});

  // In the odd label the valid pair C3 A9 stays and only the stray FF becomes C3 BF, so text is
  // mended byte by byte, not converted as a whole. The literals are split because a raw string
  // would not read the byte escapes.
  const std::vector<std::string> expected = {
      R"({"label":"left","port":"COM1","state":"done","bytes":131262,"crc":"86AC"})",
      R"({"label":"a\"b\\c\tcaf)"
      "\xC3\xA9"
      R"( )"
      "\xC3\xBF"
      R"(","port":"/dev/serial/by-id/usb-)"
      "\xC3\xA9"
      R"(t)"
      "\x7F"
      R"(","state":"failed","step":2,"steps":6,)"
      R"("job":"font","bytes":0,"error":"Open port failed: \"x\"\nline 2"})",
      R"({"label":"a\"b\\c\tcaf)"
      "\xC3\xA9"
      R"( )"
      "\xC3\xBF"
      R"(","port":"/dev/serial/by-id/usb-)"
      "\xC3\xA9"
      R"(t)"
      "\x7F"
      R"(","state":"sending","step":2,"steps":6,)"
      R"("job":"font"})",
      R"({"label":"a\"b\\c\tcaf)"
      "\xC3\xA9"
      R"( )"
      "\xC3\xBF"
      R"(","port":"/dev/serial/by-id/usb-)"
      "\xC3\xA9"
      R"(t)"
      "\x7F"
      R"(","message":"Retry again?\r\u0001 )"
      "\xC3\x83"
      R"("})",
      R"({"label":"left","port":"COM1","job":"firmware","sent":512,"total":1300,"rate":1235})",
  };
  const std::vector<std::string> lines = Lines(out.str());
  // Checked first, since the loop below indexes both lists by the same number.
  ASSERT_EQ(lines.size(), expected.size()) << out.str();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i], expected[i]);
    // A separate check of the JSON syntax, so a mistake copied into the expected text is still
    // noticed.
    EXPECT_EQ(test::JsonCheck::Problem(lines[i]), "") << lines[i];
  }
}

TEST(LineJsonTest, SummaryIsOneExactObject) {
  // A station's printer is summed up by its counts, so the last job's result, bytes and seconds do
  // not appear.
  PrinterRow seen = Row("s1", "", PrinterState::Leaving);
  seen.passes = 12;
  seen.failures = 1;
  seen.stopped = 0;
  PrinterRow never = Row("s2", "tcp://10.0.0.2:9100", PrinterState::Absent);
  // Row() sets both times. Without them, and absent, this stands for a printer that was never
  // there: "seen" is false and it adds one to "never_seen".
  never.jobStart.reset();
  never.jobEnd.reset();

  // The exact text fixes which keys appear when. A printer without retries has no "retries" of its
  // own, while the run's total is given, and "never_seen" belongs to a station.
  const struct {
    const char* what;
    std::vector<PrinterRow> rows;
    bool station;
    std::string json;
  } cases[] = {
      {"a run: one done, one failed at a recipe's step",
       {Done(), Failed()},
       false,
       R"({"summary":[{"label":"left","port":"COM1","result":"OK","bytes":131262,"crc":"86AC",)"
       R"("seconds":11.4},{"label":"a\"b\\c\tcaf)"
       "\xC3\xA9"
       R"( )"
       "\xC3\xBF"
       R"(","port":"/dev/serial/by-id/usb-)"
       "\xC3\xA9"
       R"(t)"
       "\x7F"
       R"(","result":"FAILED","bytes":0,)"
       R"("seconds":0.25,"step":2,"steps":6,"job":"font","retries":1,)"
       R"("error":"Open port failed: \"x\"\nline 2"}],"passed":1,"failed":1,"stopped":0,"retries":1})"},
      {"a station: one printer seen, one never",
       {seen, never},
       true,
       R"({"summary":[{"label":"s1","port":"COM1","passes":12,"failures":1,"stopped":0,"seen":true},)"
       R"({"label":"s2","port":"tcp://10.0.0.2:9100","passes":0,"failures":0,"stopped":0,"seen":false}],)"
       R"("passed":12,"failed":1,"stopped":0,"never_seen":1})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The last argument is the same zero time point at which Row() starts its jobs, so the result
    // does not depend on a real clock.
    const std::string json = SummaryJson(c.rows, c.station, Clock::TimePoint{});
    EXPECT_EQ(json, c.json);
    EXPECT_EQ(test::JsonCheck::Problem(json), "") << json;
  }
}

}  // namespace
}  // namespace zelt
