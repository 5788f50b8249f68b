#include "line/line_board.h"

#include <algorithm>

#include "transfer/firmware_jobs.h"

namespace zelt {

const char* StateText(PrinterState state) {
  switch (state) {
    case PrinterState::Waiting: return "waiting";
    case PrinterState::Absent: return "waiting for printer";
    case PrinterState::Opening: return "opening";
    case PrinterState::Sending: return "sending";
    case PrinterState::Done: return "done";
    case PrinterState::Failed: return "failed";
    case PrinterState::Stopped: return "stopped";
    case PrinterState::Leaving: return "waiting for removal";
  }
  return "";
}

bool IsFinal(PrinterState state) {
  return state == PrinterState::Done || state == PrinterState::Failed || state == PrinterState::Stopped;
}

const char* TileWord(PrinterState state, bool seen, bool lastPassed) {
  switch (state) {
    case PrinterState::Waiting: return "waiting";
    case PrinterState::Absent: return seen ? "gone" : "waiting";
    case PrinterState::Opening:
    case PrinterState::Sending: return "sending";
    case PrinterState::Done: return "done";
    case PrinterState::Failed:
    case PrinterState::Stopped: return "failed";
    case PrinterState::Leaving: return lastPassed ? "done" : "failed";
  }
  return "waiting";
}

double PrinterRow::Seconds(LineClock::time_point now) const {
  if (!jobStart) return 0;
  return std::chrono::duration<double>(jobEnd.value_or(now) - *jobStart).count();
}

std::optional<double> PrinterRow::Rate(LineClock::time_point now) const {
  if (!sendStart) return std::nullopt;
  const double seconds = std::chrono::duration<double>(jobEnd.value_or(now) - *sendStart).count();
  if (seconds < 0.2) return std::nullopt;  // too short to say
  return static_cast<double>(sent) / seconds;
}

std::size_t LineBoard::Add(const PrinterSpec& spec) {
  std::lock_guard lock(mutex_);
  rows_.push_back({});
  rows_.back().spec = spec;
  return rows_.size() - 1;
}

void LineBoard::SetStateLocked(PrinterRow& row, PrinterState state) {
  if (row.state == state) return;
  row.state = state;
  for (LineEvents* events : events_) events->OnState(row);
}

void LineBoard::StartJob(std::size_t index) {
  std::lock_guard lock(mutex_);
  PrinterRow& row = rows_.at(index);
  row.sent = row.total = row.wireBytes = 0;
  row.jobStart = LineClock::now();
  row.sendStart.reset();
  row.jobEnd.reset();
  row.statusLine.clear();
  row.crc.clear();
  row.error.clear();
  row.step = row.steps = 0;  // a station's printer starts the recipe from its first step
  row.stepJob.clear();
  row.stepTitle.clear();
  SetStateLocked(row, PrinterState::Opening);
}

void LineBoard::SetState(std::size_t index, PrinterState state) {
  std::lock_guard lock(mutex_);
  SetStateLocked(rows_.at(index), state);
}

void LineBoard::EndJob(std::size_t index, PrinterState result) {
  std::lock_guard lock(mutex_);
  PrinterRow& row = rows_.at(index);
  row.jobEnd = LineClock::now();
  if (result == PrinterState::Done) ++row.passes;
  if (result == PrinterState::Failed) {
    ++row.failures;
    row.lastFailure = row.error;
  }
  if (result == PrinterState::Stopped) {
    ++row.stopped;
    row.lastFailure = row.error.empty() ? std::string("Interrupted") : row.error;
  }
  SetStateLocked(row, result);
}

void LineBoard::SetProgress(std::size_t index, std::int64_t sent, std::int64_t total) {
  std::lock_guard lock(mutex_);
  PrinterRow& row = rows_.at(index);
  if (!row.sendStart || total != row.total) row.sendStart = LineClock::now();
  row.sent = sent;
  row.total = total;
}

void LineBoard::SetStep(std::size_t index, int step, int steps, const std::string& job,
                        const std::string& title) {
  std::lock_guard lock(mutex_);
  PrinterRow& row = rows_.at(index);
  if (step == 0) return;  // the recipe went through: the last step stays for the summary
  if (row.step == step && row.steps == steps) ++row.retries;
  row.step = step;
  row.steps = steps;
  row.stepJob = job;
  row.stepTitle = title;
  row.sent = row.total = 0;
  row.sendStart.reset();
  for (LineEvents* events : events_) events->OnState(row);
}

void LineBoard::AddWireBytes(std::size_t index, std::int64_t count) {
  std::lock_guard lock(mutex_);
  PrinterRow& row = rows_.at(index);
  row.wireBytes = std::max<std::int64_t>(0, row.wireBytes + count);
  SetStateLocked(row, PrinterState::Sending);
}

void LineBoard::AddStatusLine(std::size_t index, const std::string& line, std::optional<std::uint16_t> crc) {
  std::lock_guard lock(mutex_);
  PrinterRow& row = rows_.at(index);
  // A recipe's steps each leave one; the first firmware's CRC stays in view.
  const bool recipe = row.steps > 0;
  row.statusLine = recipe && !row.statusLine.empty() ? row.statusLine + "; " + line : line;
  if (crc && (!recipe || row.crc.empty())) row.crc = CrcText(*crc);
}

void LineBoard::AddMessage(std::size_t index, const std::string& text) {
  std::lock_guard lock(mutex_);
  PrinterRow& row = rows_.at(index);
  if (!row.error.empty()) row.error += "; ";
  row.error += text;
  for (LineEvents* events : events_) events->OnMessage(row, text);
}

void LineBoard::AddNote(std::size_t index, const std::string& text) {
  std::lock_guard lock(mutex_);
  for (LineEvents* events : events_) events->OnMessage(rows_.at(index), text);
}

void LineBoard::AddProgressJson(std::size_t index, const std::string& json) {
  std::lock_guard lock(mutex_);
  for (LineEvents* events : events_) events->OnProgressJson(rows_.at(index), json);
}

std::vector<PrinterRow> LineBoard::Rows() const {
  std::lock_guard lock(mutex_);
  return rows_;
}

PrinterSpec LineBoard::Spec(std::size_t index) const {
  std::lock_guard lock(mutex_);
  return rows_.at(index).spec;
}

std::size_t LineBoard::Size() const {
  std::lock_guard lock(mutex_);
  return rows_.size();
}

}  // namespace zelt
