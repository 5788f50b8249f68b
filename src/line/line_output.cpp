/*
 * Turns printer rows into plain text or JSON: a line per event while the run lasts, and a table or
 * one object at its end. The event handlers build the whole line from the row first and hold their
 * mutex only for the write, so the lines of several workers do not mix. Both summaries take their
 * totals from CountSummary, so the table's last line and the JSON agree for the same rows.
 */
#include "line/line_output.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "util/json_line.h"
#include "util/text_table.h"
#include "util/utf8_text.h"

namespace zelt {
namespace {

// Every object of a printer starts with its label and port.
JsonObject Tagged(const PrinterRow& row) {
  JsonObject object;
  object["label"] = ValidUtf8(row.spec.label);
  object["port"] = ValidUtf8(row.spec.PortText());
  return object;
}

// "step":3,"steps":6,"job":"font" while (or where) a recipe ran.
void AddStep(JsonObject& object, const PrinterRow& row) {
  if (row.steps == 0) return;
  object["step"] = row.step;
  object["steps"] = row.steps;
  object["job"] = ValidUtf8(row.stepJob);
}

// A Done row shows no error even if the field still holds text, and an empty error leaves the key
// out.
void AddError(JsonObject& object, const PrinterRow& row) {
  if (row.state != PrinterState::Done && !row.error.empty()) object["error"] = ValidUtf8(row.error);
}

// States other than Done, Failed and Stopped give an empty text, and OnState then adds no second
// colon.
std::string Detail(const PrinterRow& row) {
  if (row.state == PrinterState::Done) return row.statusLine;
  if (row.state == PrinterState::Failed || row.state == PrinterState::Stopped) return row.error;
  return {};
}

}  // namespace

// Rounded to one decimal: 12.34 gives "12.3 s". A text over 31 characters would be cut, not
// overrun the buffer.
std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

std::string ResultText(const PrinterRow& row) {
  switch (row.state) {
    case PrinterState::Done: return "OK";
    case PrinterState::Failed: return "FAILED";
    case PrinterState::Stopped: return "STOPPED";
    // Neither done nor failed: jobStart tells a job cut short from one that never began.
    // CountSummary counts both as stopped.
    default: return row.jobStart ? "STOPPED" : "not run";
  }
}

void StateLines::OnState(const PrinterRow& row) {
  std::string line = row.spec.label + " " + row.spec.PortText() + ": " + StateText(row.state);
  // A failed recipe's error already names its step.
  if (row.steps > 0 && (row.state == PrinterState::Opening || row.state == PrinterState::Sending)) {
    line += " (" + row.StepText() + ")";
  }
  if (const std::string detail = Detail(row); !detail.empty()) line += ": " + detail;
  const std::string shown = ShownAsText(line);
  std::lock_guard lock(mutex_);
  err_ << shown << std::endl;
}

std::string JsonStateLine(const PrinterRow& row) {
  JsonObject line = Tagged(row);
  line["state"] = StateText(row.state);
  AddStep(line, row);
  // While a job runs the wire count can still grow, or shrink when a port takes back
  // unacknowledged bytes, so the figures wait for a final state.
  if (IsFinal(row.state)) {
    line["bytes"] = row.wireBytes;
    if (const std::string& crc = row.Crc(); !crc.empty()) line["crc"] = crc;
    AddError(line, row);
  }
  return JsonLine(line);
}

std::string JsonMessageLine(const PrinterRow& row, const std::string& text) {
  JsonObject line = Tagged(row);
  line["message"] = ValidUtf8(text);
  return JsonLine(line);
}

std::string JsonProgressLine(const PrinterRow& row, const ProgressReport& progress) {
  // The job's own fields follow the tags.
  JsonObject line = Tagged(row);
  JsonObject fields = ProgressJsonFields(progress);
  // A field with the name of a tag would replace the tag's value.
  for (auto& field : fields.items()) line[field.key()] = std::move(field.value());
  return JsonLine(line);
}

void JsonEvents::Write(const std::string& line) {
  std::lock_guard lock(mutex_);
  err_ << line << std::endl;
}

void JsonEvents::OnState(const PrinterRow& row) { Write(JsonStateLine(row)); }

void JsonEvents::OnMessage(const PrinterRow& row, const std::string& text) {
  Write(JsonMessageLine(row, text));
}

void JsonEvents::OnProgress(const PrinterRow& row, const ProgressReport& progress) {
  Write(JsonProgressLine(row, progress));
}

// The run's counts: printers (or, on a station, jobs) that succeeded, failed and were
// cut short, and on a station the printers that never appeared.
SummaryCounts CountSummary(const std::vector<PrinterRow>& rows, bool station) {
  SummaryCounts counts;
  for (const PrinterRow& row : rows) {
    counts.retries += row.retries;
    // A station's row sums up many jobs, so its counters are added. Otherwise a row is one job and
    // adds to exactly one of the three counts: rows Done, Failed and not run give passed 1, failed
    // 1, stopped 1.
    if (station) {
      counts.passed += row.passes;
      counts.failed += row.failures;
      counts.stopped += row.stopped;
      if (row.NeverSeen()) ++counts.neverSeen;
    } else if (row.state == PrinterState::Done) {
      ++counts.passed;
    } else if (row.state == PrinterState::Failed) {
      ++counts.failed;
    } else {
      ++counts.stopped;  // stopped, or never started because the run was
    }
  }
  return counts;
}

void WriteSummary(std::ostream& out, const std::vector<PrinterRow>& rows, bool station,
                  Clock::TimePoint now) {
  std::vector<std::vector<std::string>> cells;
  if (station) {
    cells.push_back({"LABEL", "PORT", "PASSES", "FAILURES", "STOPPED", "LAST ERROR"});
    for (const PrinterRow& row : rows) {
      cells.push_back({row.spec.label, row.spec.PortText(), std::to_string(row.passes),
                       std::to_string(row.failures), std::to_string(row.stopped),
                       row.NeverSeen() ? "never seen" : row.lastFailure});
    }
  } else {
    cells.push_back({"LABEL", "PORT", "RESULT", "BYTES", "CRC", "TIME", "ERROR"});
    for (const PrinterRow& row : rows) {
      // The cells follow the header's order, so a new column has to go into both. A Done row's
      // error stays blank, as in AddError.
      cells.push_back({row.spec.label, row.spec.PortText(), ResultText(row), std::to_string(row.wireBytes),
                       row.Crc(), SecondsText(row.Seconds(now)),
                       row.state == PrinterState::Done ? "" : row.error});
    }
  }
  WriteTable(out, cells);
  const SummaryCounts counts = CountSummary(rows, station);
  const std::string retries = counts.retries > 0 ? ", retries: " + std::to_string(counts.retries) : "";
  if (station) {
    out << "Passes: " << counts.passed << ", failures: " << counts.failed << ", stopped: " << counts.stopped
        << ", never seen: " << counts.neverSeen << retries << std::endl;
  } else {
    out << "Printers OK: " << counts.passed << ", failed: " << counts.failed
        << ", stopped: " << counts.stopped << retries << std::endl;
  }
}

std::string SummaryJson(const std::vector<PrinterRow>& rows, bool station, Clock::TimePoint now) {
  // Made an array at once, so that a run without rows still gives a list.
  JsonObject printers = JsonObject::array();
  for (const PrinterRow& row : rows) {
    JsonObject printer = Tagged(row);
    if (station) {
      printer["passes"] = row.passes;
      printer["failures"] = row.failures;
      printer["stopped"] = row.stopped;
      printer["seen"] = !row.NeverSeen();
    } else {
      printer["result"] = ResultText(row);
      printer["bytes"] = row.wireBytes;
      if (const std::string& crc = row.Crc(); !crc.empty()) printer["crc"] = crc;
      printer["seconds"] = JsonSeconds(row.Seconds(now));
    }
    // The step tells where a recipe was cut short, so a Done row leaves it out here, though its
    // state line may have it.
    if (row.state != PrinterState::Done) AddStep(printer, row);
    if (row.retries > 0) printer["retries"] = row.retries;
    // Reads row.error and the row's present state on a station too, where the table shows
    // lastFailure instead.
    AddError(printer, row);
    printers.push_back(std::move(printer));
  }
  const SummaryCounts counts = CountSummary(rows, station);
  JsonObject summary;
  summary["summary"] = std::move(printers);
  summary["passed"] = counts.passed;
  summary["failed"] = counts.failed;
  summary["stopped"] = counts.stopped;
  if (station) summary["never_seen"] = counts.neverSeen;
  // The key is missing when nothing was retried; a reader has to take that as zero.
  if (counts.retries > 0) summary["retries"] = counts.retries;
  return JsonLine(summary);
}

}  // namespace zelt
