/*
 * Turns PrinterRow snapshots into what the operator or a script reads: a text or JSON line per
 * event, a table redrawn in place, and a closing summary as a table or a JSON object. The event
 * classes write each line to `err_` as it happens, while the table and summaries work from a whole
 * set of rows. Apart from the streams, the only state kept between calls is LiveTable's count of
 * lines drawn.
 */
#include "cli/line/line_output.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "cli/progress_format.h"
#include "cli/text_table.h"

namespace zelt::cli {
namespace {

// Returns bare members with no braces and no trailing comma, so callers put "{" in front and ","
// before whatever follows.
std::string Tags(const PrinterRow& row) {
  return "\"label\":" + JsonString(row.spec.label) + ",\"port\":" + JsonString(row.spec.PortText());
}

// Other states give an empty text, which makes OnState leave out the second colon.
std::string Detail(const PrinterRow& row) {
  if (row.state == PrinterState::Done) return row.statusLine;
  if (row.state == PrinterState::Failed || row.state == PrinterState::Stopped) return row.error;
  return {};
}

}  // namespace

// 12.34 gives "12.3 s". snprintf cuts a text too long for the buffer and still ends it with a
// null.
std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

// A row not in a final state is judged by whether its job ever began: "STOPPED" if jobStart is
// set, "not run" if not.
std::string ResultText(const PrinterRow& row) {
  switch (row.state) {
    case PrinterState::Done: return "OK";
    case PrinterState::Failed: return "FAILED";
    case PrinterState::Stopped: return "STOPPED";
    default: return row.jobStart ? "STOPPED" : "not run";
  }
}

void StateLines::OnState(const PrinterRow& row) {
  std::string line = row.spec.label + " " + row.spec.PortText() + ": " + StateText(row.state);
  if (const std::string detail = Detail(row); !detail.empty()) line += ": " + detail;
  err_ << line << std::endl;
}

void JsonEvents::OnState(const PrinterRow& row) {
  std::string line = "{" + Tags(row) + ",\"state\":" + JsonString(StateText(row.state));
  // Byte count, CRC and error are reported only once the state is final; an empty CRC or error
  // leaves its key out instead of writing an empty string.
  if (IsFinal(row.state)) {
    line += ",\"bytes\":" + std::to_string(row.wireBytes);
    if (const std::string crc = row.Crc(); !crc.empty()) line += ",\"crc\":" + JsonString(crc);
    if (row.state != PrinterState::Done && !row.error.empty()) line += ",\"error\":" + JsonString(row.error);
  }
  err_ << line << "}" << std::endl;
}

void JsonEvents::OnMessage(const PrinterRow& row, const std::string& text) {
  err_ << "{" << Tags(row) << ",\"message\":" << JsonString(text) << "}" << std::endl;
}

void JsonEvents::OnProgressJson(const PrinterRow& row, const std::string& json) {
  // The tags are spliced in after the opening brace, and the object's own closing brace is reused:
  // {"sent":5} becomes {"label":...,"port":...,"sent":5}. Text that does not start as an object is
  // dropped, so the stream stays one object per line.
  if (json.size() < 2 || json.front() != '{') return;
  err_ << "{" << Tags(row) << "," << json.substr(1) << std::endl;
}

std::vector<std::string> LiveTableLines(const std::vector<PrinterRow>& rows, LineClock::time_point now,
                                        bool station) {
  std::vector<std::vector<std::string>> cells;
  for (const PrinterRow& row : rows) {
    std::string progress;
    // The order decides what the one progress column shows: an error wins over a bar, and a bar
    // over a plain byte count. With total 0, no sendStart and 2048 wire bytes, the count is shown.
    if (row.state == PrinterState::Failed || row.state == PrinterState::Stopped) {
      progress = row.error;
    } else if (row.total > 0 || row.sendStart) {
      progress = ProgressBarText({row.sent, row.total, row.Rate(now)});
    } else if (row.wireBytes > 0) {
      progress = ByteCountText(row.wireBytes);
    }
    std::string state = StateText(row.state);
    if (station) {
      state += " (" + std::to_string(row.passes) + " ok, " + std::to_string(row.failures) + " failed)";
    }
    cells.push_back({row.spec.label, row.spec.PortText(), state, progress});
  }
  // The table is laid out in memory and split again because Draw needs separate lines, to clear
  // each one and to know how many to move back over.
  std::ostringstream text;
  WriteTable(text, cells);
  std::vector<std::string> lines;
  std::istringstream drawn(text.str());
  for (std::string line; std::getline(drawn, line);) lines.push_back(line);
  return lines;
}

void LiveTable::Draw(const std::vector<PrinterRow>& rows, LineClock::time_point now) {
  // The frame is built whole and written once, to limit flicker. After a drawing of three lines
  // the next frame starts with "\x1b[3F"; the first has no such move, since terminals take a count
  // of 0 as 1 and would overwrite the line above.
  std::string frame;
  // Back to the first line of the last drawing; each line is cleared before it is drawn.
  if (linesDrawn_ > 0) frame += "\x1b[" + std::to_string(linesDrawn_) + "F";
  const std::vector<std::string> lines = LiveTableLines(rows, now, station_);
  for (const std::string& line : lines) frame += "\x1b[2K" + line + "\n";
  err_ << frame << std::flush;
  linesDrawn_ = lines.size();
}

void WriteSummary(std::ostream& out, const std::vector<PrinterRow>& rows, bool station) {
  // One clock reading serves all rows, so their times are measured against the same instant.
  const auto now = LineClock::now();
  std::vector<std::vector<std::string>> cells;
  if (station) {
    cells.push_back({"LABEL", "PORT", "PASSES", "FAILURES", "LAST ERROR"});
    for (const PrinterRow& row : rows) {
      cells.push_back({row.spec.label, row.spec.PortText(), std::to_string(row.passes),
                       std::to_string(row.failures), row.lastFailure});
    }
  } else {
    cells.push_back({"LABEL", "PORT", "RESULT", "BYTES", "CRC", "TIME", "ERROR"});
    for (const PrinterRow& row : rows) {
      cells.push_back({row.spec.label, row.spec.PortText(), ResultText(row), std::to_string(row.wireBytes),
                       row.Crc(), SecondsText(row.Seconds(now)),
                       row.state == PrinterState::Done ? "" : row.error});
    }
  }
  WriteTable(out, cells);
  int passed = 0, failed = 0;
  // A station adds up jobs: rows with 3 passes and 1 failure, and 2 and 0, give 5 and 1. Otherwise
  // printers are counted, and whatever is not Done is failed: one OK, one STOPPED and one not run
  // give 1 and 2.
  for (const PrinterRow& row : rows) {
    if (station) {
      passed += row.passes;
      failed += row.failures;
    } else {
      (row.state == PrinterState::Done ? passed : failed) += 1;
    }
  }
  out << (station ? "Passes: " : "Printers OK: ") << passed << (station ? ", failures: " : ", failed: ")
      << failed << std::endl;
}

// Returns one object without a line break; passed and failed are counted by the same rule as in
// WriteSummary.
std::string SummaryJson(const std::vector<PrinterRow>& rows, bool station) {
  const auto now = LineClock::now();
  std::string json = "{\"summary\":[";
  int passed = 0, failed = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const PrinterRow& row = rows[i];
    if (i > 0) json += ",";
    json += "{" + Tags(row);
    if (station) {
      json += ",\"passes\":" + std::to_string(row.passes) + ",\"failures\":" + std::to_string(row.failures);
      passed += row.passes;
      failed += row.failures;
    } else {
      json += ",\"result\":" + JsonString(ResultText(row)) + ",\"bytes\":" + std::to_string(row.wireBytes);
      if (const std::string crc = row.Crc(); !crc.empty()) json += ",\"crc\":" + JsonString(crc);
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.3f", row.Seconds(now));
      json += ",\"seconds\":" + std::string(seconds);
      (row.state == PrinterState::Done ? passed : failed) += 1;
    }
    // This is the row's current error, for a station too, whereas the station table shows
    // lastFailure.
    if (row.state != PrinterState::Done && !row.error.empty()) json += ",\"error\":" + JsonString(row.error);
    json += "}";
  }
  json += "],\"passed\":" + std::to_string(passed) + ",\"failed\":" + std::to_string(failed) + "}";
  return json;
}

}  // namespace zelt::cli
