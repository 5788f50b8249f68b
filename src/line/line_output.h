#pragma once

#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

#include "line/line_board.h"
#include "util/progress_report.h"

namespace zelt {

// Without a terminal: one line per printer per state change,
// "A3 COM1: failed: Cannot open port: ...".
class StateLines final : public LineEvents {
 public:
  explicit StateLines(std::ostream& err) : err_(err) {}
  void OnState(const PrinterRow& row) override;

 private:
  std::mutex mutex_;  // the workers' lines, one whole line at a time
  std::ostream& err_;
};

// --progress json: every object carries the printer's label and port; the job's
// progress objects, one object per state change and one per message.
class JsonEvents final : public LineEvents {
 public:
  explicit JsonEvents(std::ostream& err) : err_(err) {}
  void OnState(const PrinterRow& row) override;
  void OnMessage(const PrinterRow& row, const std::string& text) override;
  void OnProgress(const PrinterRow& row, const ProgressReport& progress) override;

 private:
  void Write(const std::string& line);

  std::mutex mutex_;  // the workers' lines, one whole line at a time
  std::ostream& err_;
};

// The lines JsonEvents writes (without the line break), for whoever passes them on.
std::string JsonStateLine(const PrinterRow& row);
std::string JsonMessageLine(const PrinterRow& row, const std::string& text);
std::string JsonProgressLine(const PrinterRow& row, const ProgressReport& progress);

struct SummaryCounts {
  int passed = 0;
  int failed = 0;
  int stopped = 0;
  int neverSeen = 0;  // a station's printers that never appeared
  int retries = 0;    // recipe steps tried again
};
SummaryCounts CountSummary(const std::vector<PrinterRow>& rows, bool station);

// The summary at the end: label, port, result, bytes, CRC, time, error; with
// `station`, the passes, failures and jobs cut short of each printer in place of the
// last job's result. The last line counts failed, stopped and never-seen printers apart.
void WriteSummary(std::ostream& out, const std::vector<PrinterRow>& rows, bool station, Clock::TimePoint now);
// The same as one JSON object.
std::string SummaryJson(const std::vector<PrinterRow>& rows, bool station, Clock::TimePoint now);

// "OK", "FAILED", "STOPPED"; "not run" for a printer whose job never started.
std::string ResultText(const PrinterRow& row);
// "12.3 s"
std::string SecondsText(double seconds);

}  // namespace zelt
