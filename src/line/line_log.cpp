/*
 * Appends a time-stamped line to a printer's own file for each state and message it is told, and a
 * block to summary.log when WriteSummary is called. The constructor tries the folder before jobs
 * start. OnState and OnMessage build the text, Write takes mutex_, and FileFor opens the file on
 * the printer's first line. A file that fails is marked in lost_, named once in failures_ and left
 * alone from then on.
 */
#include "line/line_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "line/line_output.h"
#include "util/file_path.h"

namespace zelt {
namespace {

// Built on first use, so it is ready even for a timestamp taken while globals are still being
// constructed.
std::mutex& TimeMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::string UtcTimestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The part below a second: 1700000000123 ms since the epoch leave 123.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm parts{};
  {
    // std::gmtime shares one result among threads.
    std::lock_guard lock(TimeMutex());
    parts = *std::gmtime(&seconds);
  }
  char text[64];  // room for any year the compiler can imagine
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                static_cast<int>(millis));
  return text;
}

LineLog::LineLog(std::string folder, std::string commandLine)
    : folder_(std::move(folder)), commandLine_(std::move(commandLine)), started_(UtcTimestamp()) {
  std::error_code error;
  std::filesystem::create_directories(FilePath(folder_), error);
  // A folder that is already there is no error, so later runs can share it.
  if (error || !std::filesystem::is_directory(FilePath(folder_))) {
    throw std::runtime_error("Cannot use the log folder \"" + folder_ +
                             "\": " + (error ? error.message() : std::string("not a folder")));
  }
  // A folder that takes no files would lose every printer's record: say so before any job.
  const PrivateFile summary(PathText(FilePath(folder_) / "summary.log"), true);
  if (!summary.Good()) {
    throw std::runtime_error("Cannot write in the log folder \"" + folder_ +
                             "\": summary.log: " + summary.OpenProblem());
  }
}

// Called with mutex_ held, which guards failures_.
void LineLog::Lost(const std::filesystem::path& path, const std::string& why) {
  failures_.push_back("Cannot write the log \"" + PathText(path) + "\": " + why);
}

std::string LineLog::FileNameFor(const std::string& label) { return LabelFileName(label, ".log"); }

// Called with mutex_ held.
PrivateFile* LineLog::FileFor(const PrinterRow& row) {
  // A lost file is not tried again, which keeps failures_ at one entry a label.
  if (lost_[row.spec.label]) return nullptr;
  auto& file = files_[row.spec.label];
  if (!file) {
    const auto path = FilePath(folder_) / FileNameFor(row.spec.label);
    file = std::make_unique<PrivateFile>(PathText(path), true);
    if (!file->Good()) {
      lost_[row.spec.label] = true;
      Lost(path, file->OpenProblem());
      return nullptr;
    }
    *file << UtcTimestamp() << "  run: " << commandLine_ << "  (" << row.spec.label << " on "
          << row.spec.PortText() << ")\n";
    file->Flush();
  }
  return file.get();
}

void LineLog::Write(const PrinterRow& row, const std::string& text) {
  // Taken before the lock, so that the line tells when the event came, not when another printer's
  // write let it through.
  const std::string stamp = UtcTimestamp();
  std::lock_guard lock(mutex_);
  PrivateFile* file = FileFor(row);
  if (file == nullptr) return;
  *file << stamp << "  " << text << "\n";
  // Flushed before the check, as a buffered write may fail only when it is flushed.
  file->Flush();
  if (!file->Good()) {
    lost_[row.spec.label] = true;
    Lost(FilePath(folder_) / FileNameFor(row.spec.label), "a line could not be written");
  }
}

void LineLog::OnState(const PrinterRow& row) {
  std::string text = StateText(row.state);
  if (row.steps > 0) text += " (" + row.StepText() + ")";
  if (IsFinal(row.state)) {
    text = "result " + ResultText(row) + ", " + std::to_string(row.wireBytes) + " bytes written";
    if (const std::string& crc = row.Crc(); !crc.empty()) text += ", CRC=" + crc;
    text += ", " + SecondsText(row.jobEnd ? row.Seconds(*row.jobEnd) : 0.0);  // a final state has ended
    if (!row.statusLine.empty()) text += ", \"" + row.statusLine + "\"";
    // A job that went out whole may still have gathered messages; OnMessage has logged them
    // already, so its result line leaves them out.
    if (row.state != PrinterState::Done && !row.error.empty()) text += ": " + row.error;
    // EndJob counts the job before it tells the state, so these totals include the one just ended.
    if (row.passes + row.failures + row.stopped > 0) {
      text += " (passes " + std::to_string(row.passes) + ", failures " + std::to_string(row.failures) +
              ", stopped " + std::to_string(row.stopped) + ")";
    }
  }
  Write(row, text);
}

void LineLog::OnMessage(const PrinterRow& row, const std::string& text) { Write(row, "message: " + text); }

bool LineLog::WriteSummary(const std::vector<PrinterRow>& rows, bool station, Clock::TimePoint now) {
  PrivateFile file(PathText(FilePath(folder_) / "summary.log"), true);
  std::ostringstream table;
  // Qualified because the member of the same name hides the free function that writes the table.
  zelt::WriteSummary(table, rows, station, now);
  file << "== " << started_ << " to " << UtcTimestamp() << "  " << commandLine_ << "\n"
       << table.str() << "\n";
  file.Flush();
  return file.Good();
}

}  // namespace zelt
