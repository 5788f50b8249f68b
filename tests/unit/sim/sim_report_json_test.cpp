// The virtual printer's JSON report lines, text for text: scripts and the benchmark read
// them with plain text tools, so key order, number forms and escapes are part of the line.

#include <gtest/gtest.h>

#include <string>

#include "sim/job_report.h"
#include "sim/report_format.h"
#include "support/json_check.h"

namespace zelt::sim {
namespace {

// Starting point for the cases: a complete job number 3 with nothing else filled in. A case then
// sets only what its kind needs, so a key that turns up unasked shows in the comparison.
JobReport Report(JobKind kind) {
  JobReport report;
  report.number = 3;
  report.kind = kind;
  report.complete = true;
  return report;
}

TEST(SimReportJsonTest, EveryKindOfReportIsOneExactLine) {
  JobReport font = Report(JobKind::TrueTypeFont);
  // No declared size is set here, which the expected line shows as "declared":null, not as a
  // missing key.
  font.complete = false;
  font.slot = "A";
  // Quotes and the backslash gain a backslash, while the valid UTF-8 pair C3 A9 passes through
  // unchanged.
  font.name = "Sans \"Bold\" \\ caf\xC3\xA9";
  font.received = 12;
  font.problems = {"size is not a number: \"12a4\"", "a\tb"};

  JobReport table = Report(JobKind::FontTable);
  table.slot = "B";
  table.name =
      "t\xE9"
      "ble\x01";
  table.declaredSize = 4;
  table.received = 4;

  JobReport line = Report(JobKind::TextLine);
  // The length 10 is given because the text holds a NUL: without it the string would end after the
  // 7F byte and lose the last two characters.
  line.text = std::string("^XA\x1B[2J\x7F\x00z", 10);
  line.received = 10;

  JobReport radio = Report(JobKind::RadioPreset);
  radio.radio.channel = 25;
  radio.radio.passwordSeen = true;
  radio.radio.passwordWellFormed = true;
  radio.radio.hop = 3;
  radio.radio.txp = {1, -2};

  // With no radio value set, channel, password and hop drop out of the line, but txp stays as an
  // empty list.
  JobReport bare = Report(JobKind::RadioPreset);
  bare.complete = false;

  JobReport toggle = Report(JobKind::ReadToggle);
  toggle.toggle = "start";

  JobReport dl = Report(JobKind::DlFirmware);
  dl.declaredSize = 2;
  dl.received = 2;
  // Printed as "A1", in hex without leading zeros. No received CRC is set, so crc_ok is false and
  // the status is failed although the job is complete.
  dl.crcComputed = 0x0A1;
  dl.trailerReceived = 7;
  dl.trailerFirstBad = 6;

  const struct {
    const char* what;
    JobReport report;
    // Empty strings and unset numbers leave their keys out, but a set 0.0 is printed. Seconds are
    // rounded to three decimals: 12345.6789 gives 12345.679 and 0.0004 gives 0.0.
    ReportExtras extras;
    std::string json;
  } cases[] = {
      {"a font without a declared size, escapes in its name and problems",
       font,
       {},
       R"({"job":3,"kind":"font","status":"incomplete","ok":false,"complete":false,"padding":0,)"
       R"("declared":null,"received":12,"slot":"A","name":"Sans \"Bold\" \\ caf)"
       "\xC3\xA9"
       R"(","problems":["size is not a number: \"12a4\"","a\tb"]})"},
      {"a table named in Latin-1, saved where the path is not UTF-8",
       table,
       {"/tmp/save/job-0003-\xFF.bin", "", 1.5, 0.25, ""},
       R"({"job":3,"kind":"font_table","status":"ok","ok":true,"complete":true,"padding":0,"declared":4,)"
       R"("received":4,"slot":"B","name":"t)"
       "\xC3\xA9"
       R"(ble\u0001","problems":[],"seconds":1.5,)"
       R"("line_idle":0.25,"saved":"/tmp/save/job-0003-)"
       "\xC3\xBF"
       R"(.bin"})"},
      {"a text line with control characters, DEL and NUL",
       line,
       {"", "Permission denied", 0.0, std::nullopt, ""},
       R"({"job":3,"kind":"text","status":"ok","ok":true,"complete":true,"padding":0,"received":10,)"
       R"("text":"^XA\u001b[2J)"
       "\x7F"
       R"(\u0000z","problems":[],"seconds":0.0,)"
       R"("save_error":"Permission denied"})"},
      {"a radio preset: the password is never shown",
       radio,
       {},
       R"({"job":3,"kind":"radio","status":"ok","ok":true,"complete":true,"padding":0,"received":0,)"
       R"("radio":{"channel":25,"password":"****","hop":3,"txp":[1,-2]},"problems":[]})"},
      {"a radio preset cut off before any line",
       bare,
       {},
       R"({"job":3,"kind":"radio","status":"incomplete","ok":false,"complete":false,"padding":0,)"
       R"("received":0,"radio":{"txp":[]},"problems":[]})"},
      {"a read toggle on one of several links",
       toggle,
       {"", "", std::nullopt, std::nullopt, "/tmp/printer-\xE9"},
       "{\"link\":\"/tmp/printer-\xC3\xA9\","
       R"("job":3,"kind":"read_toggle","status":"ok","ok":true,"complete":true,)"
       R"("padding":0,"received":0,"toggle":"start","problems":[]})"},
      {"a DL firmware without its received CRC, the trailer wrong",
       dl,
       {"", "", 12345.6789, 0.0004, ""},
       R"({"job":3,"kind":"dl_firmware","status":"failed","ok":false,"complete":true,"padding":0,)"
       R"("declared":2,"received":2,"crc":"A1","crc_ok":false,"trailer":7,"trailer_ok":false,)"
       R"("trailer_first_bad":6,"problems":[],"seconds":12345.679,"line_idle":0.0})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string json = FormatJson(c.report, c.extras);
    EXPECT_EQ(json, c.json);
    // Checked apart from the exact text, so an expected line that is itself malformed JSON does
    // not pass unnoticed.
    EXPECT_EQ(test::JsonCheck::Problem(json), "") << json;
  }
}

}  // namespace
}  // namespace zelt::sim
