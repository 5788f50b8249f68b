#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "line/line_board.h"
#include "util/private_file.h"

namespace zelt {

// --log-dir: one file per printer (LABEL.log) with a time-stamped line for each state,
// message and outcome, and summary.log with one block per run. Files are only ever
// appended to, so they keep the record of every run. They hold the command line (its
// secrets hidden) and are readable by the owner and the group only.
class LineLog final : public LineEvents {
 public:
  // Throws std::runtime_error when the folder cannot be made or summary.log in it cannot
  // be appended to: before any printer's job starts, not after it.
  LineLog(std::string folder, std::string commandLine);

  void OnState(const PrinterRow& row) override;
  void OnMessage(const PrinterRow& row, const std::string& text) override;

  // Appends the run's summary to summary.log; false when it could not be written.
  bool WriteSummary(const std::vector<PrinterRow>& rows, bool station, Clock::TimePoint now);

  // Why a log lost lines ("Cannot write ...: reason"), one entry per file; empty when
  // every line went in. Read once the workers have ended (no event comes any more).
  const std::vector<std::string>& Failures() const { return failures_; }

  // LABEL.log for a label, with characters a file name should not hold replaced.
  static std::string FileNameFor(const std::string& label);

 private:
  PrivateFile* FileFor(const PrinterRow& row);
  void Write(const PrinterRow& row, const std::string& text);
  void Lost(const std::filesystem::path& path, const std::string& why);

  std::mutex mutex_;  // the workers' events come at the same time
  std::string folder_;
  std::string commandLine_;
  std::string started_;
  std::map<std::string, std::unique_ptr<PrivateFile>> files_;
  std::map<std::string, bool> lost_;  // by label: the file failed once, said once
  std::vector<std::string> failures_;
};

// "2026-12-15T08:30:01.123Z", the time now in UTC.
std::string UtcTimestamp();

}  // namespace zelt
