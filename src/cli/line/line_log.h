#pragma once

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/line/line_board.h"

namespace zelt::cli {

// --log-dir: one file per printer (LABEL.log) with a time-stamped line for each state,
// message and outcome, and summary.log with one block per run. Files are only ever
// appended to, so they keep the record of every run.
class LineLog final : public LineEvents {
 public:
  // Throws std::runtime_error when the folder cannot be made.
  LineLog(std::string folder, std::string commandLine);

  void OnState(const PrinterRow& row) override;
  void OnMessage(const PrinterRow& row, const std::string& text) override;

  // Appends the run's summary to summary.log; false when it could not be written.
  bool WriteSummary(const std::vector<PrinterRow>& rows, bool station);

  // LABEL.log for a label, with characters a file name should not hold replaced.
  static std::string FileNameFor(const std::string& label);

 private:
  std::ofstream& FileFor(const PrinterRow& row);
  void Write(const PrinterRow& row, const std::string& text);

  std::string folder_;
  std::string commandLine_;
  std::string started_;
  std::map<std::string, std::unique_ptr<std::ofstream>> files_;
};

// "2026-12-15T08:30:01.123Z", the time now in UTC.
std::string UtcTimestamp();

}  // namespace zelt::cli
