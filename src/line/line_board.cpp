/*
 * Holds the printers' rows that workers change and displays copy, and turns the changes into
 * events for the listeners. A change takes the mutex, updates the row and, where listeners are to
 * hear of it, hands Post a copy of that row. Post queues the copy in the printer's outbox and
 * tells it with the mutex released, so a listener may call back into the board. SetProgress and
 * AddStatusLine raise no event: what they wrote travels with the next one.
 */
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

// Opening already reads as sending, and a stopped job as failed. Leaving keeps the last outcome on
// the tile while the station waits for the printer to go; Absent then turns it into "gone".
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

double PrinterRow::Seconds(Clock::TimePoint now) const {
  if (!jobStart) return 0;
  return std::chrono::duration<double>(jobEnd.value_or(now) - *jobStart).count();
}

// The average since the download's first reading, fixed once the job ends: 50000 bytes sent over
// 2.5 seconds give 20000 a second. The lower limit also keeps the division away from zero.
std::optional<double> PrinterRow::Rate(Clock::TimePoint now) const {
  if (!sendStart) return std::nullopt;
  const double seconds = std::chrono::duration<double>(jobEnd.value_or(now) - *sendStart).count();
  if (seconds < 0.2) return std::nullopt;  // too short to say
  return static_cast<double>(sent) / seconds;
}

// Rows are never removed, so the index returned stays valid for the board's life. Both vectors
// grow under one lock to keep outboxes_[i] paired with rows_[i].
std::size_t LineBoard::Add(const PrinterSpec& spec) {
  std::lock_guard lock(mutex_);
  rows_.push_back({});
  rows_.back().spec = spec;
  outboxes_.emplace_back();
  return rows_.size() - 1;
}

void LineBoard::AddEvents(LineEvents* events) {
  std::lock_guard lock(mutex_);
  events_.push_back(events);
}

void LineBoard::Post(Lock& lock, std::size_t index, Event event) {
  outboxes_[index].events.push_back(std::move(event));
  if (outboxes_[index].telling) return;  // that thread tells this one too, in its turn
  outboxes_[index].telling = true;
  for (;;) {
    // Add() may move the outboxes while the lock is released: found by index each time.
    Outbox& outbox = outboxes_[index];
    if (outbox.events.empty()) {
      outbox.telling = false;
      return;
    }
    // Taken out of the queue before the lock goes: other threads may push to this outbox, or Add()
    // move it, while the listeners run.
    const Event next = std::move(outbox.events.front());
    outbox.events.pop_front();
    // A copy, so that AddEvents() in the meantime cannot disturb the loop in Tell; a listener
    // added then hears from the next event on.
    const std::vector<LineEvents*> listeners = events_;
    lock.unlock();
    try {
      Tell(listeners, next);
    } catch (...) {
      // The caller's lock must be held again on the way out, and `telling` cleared, or this
      // printer's later events would queue up untold.
      lock.lock();
      outboxes_[index].telling = false;
      throw;
    }
    lock.lock();
  }
}

void LineBoard::Tell(const std::vector<LineEvents*>& listeners, const Event& event) {
  for (LineEvents* listener : listeners) {
    switch (event.kind) {
      case Event::Kind::State: listener->OnState(event.row); break;
      case Event::Kind::Message: listener->OnMessage(event.row, event.text); break;
      case Event::Kind::Progress: listener->OnProgress(event.row, event.progress); break;
    }
  }
}

void LineBoard::SetStateLocked(Lock& lock, std::size_t index, PrinterState state) {
  PrinterRow& row = rows_.at(index);
  // AddWireBytes comes here with every count; this check leaves one Sending event for the first
  // instead of one for each.
  if (row.state == state) return;
  row.state = state;
  // Post comes last here and in its other callers: it releases the lock, and an Add() meanwhile
  // can move rows_ and leave `row` dangling.
  Post(lock, index, {Event::Kind::State, row, {}, {}});
}

void LineBoard::StartJob(std::size_t index) {
  const Clock::TimePoint now = clock_.Now();  // read before the lock: nobody's code runs under it
  Lock lock(mutex_);
  PrinterRow& row = rows_.at(index);
  row.sent = row.total = row.wireBytes = 0;
  row.jobStart = now;
  row.sendStart.reset();
  row.jobEnd.reset();
  row.statusLine.clear();
  row.crc.clear();
  row.error.clear();
  row.step = row.steps = 0;  // a station's printer starts the recipe from its first step
  row.stepJob.clear();
  row.stepTitle.clear();
  SetStateLocked(lock, index, PrinterState::Opening);
}

void LineBoard::SetState(std::size_t index, PrinterState state) {
  Lock lock(mutex_);
  SetStateLocked(lock, index, state);
}

void LineBoard::EndJob(std::size_t index, PrinterState result) {
  const Clock::TimePoint now = clock_.Now();
  Lock lock(mutex_);
  PrinterRow& row = rows_.at(index);
  row.jobEnd = now;
  if (result == PrinterState::Done) ++row.passes;
  if (result == PrinterState::Failed) {
    ++row.failures;
    // Kept apart from error, which the next StartJob clears.
    row.lastFailure = row.error;
  }
  if (result == PrinterState::Stopped) {
    ++row.stopped;
    row.lastFailure = row.error.empty() ? std::string("Interrupted") : row.error;
  }
  SetStateLocked(lock, index, result);
}

void LineBoard::SetProgressLocked(PrinterRow& row, std::int64_t sent, std::int64_t total,
                                  Clock::TimePoint now) {
  // A changed total marks a new download. One of the same size is told apart only because StartJob
  // and SetStep reset sendStart.
  if (!row.sendStart || total != row.total) row.sendStart = now;
  row.sent = sent;
  row.total = total;
}

void LineBoard::SetProgress(std::size_t index, std::int64_t sent, std::int64_t total) {
  const Clock::TimePoint now = clock_.Now();
  std::lock_guard lock(mutex_);
  SetProgressLocked(rows_.at(index), sent, total, now);
}

void LineBoard::AddProgress(std::size_t index, const ProgressReport& progress) {
  const Clock::TimePoint now = clock_.Now();
  Lock lock(mutex_);
  PrinterRow& row = rows_.at(index);
  SetProgressLocked(row, progress.figures.sent, progress.figures.total, now);
  Post(lock, index, {Event::Kind::Progress, row, {}, progress});
}

void LineBoard::SetStep(std::size_t index, int step, int steps, const std::string& job,
                        const std::string& title) {
  Lock lock(mutex_);
  PrinterRow& row = rows_.at(index);
  if (step == 0) return;  // the recipe went through: the last step stays for the summary
  // Step 3 of 6 set twice running counts one retry; StartJob zeroes the step, so a new job's first
  // step does not count.
  if (row.step == step && row.steps == steps) ++row.retries;
  row.step = step;
  row.steps = steps;
  row.stepJob = job;
  row.stepTitle = title;
  row.sent = row.total = 0;
  row.sendStart.reset();
  Post(lock, index, {Event::Kind::State, row, {}, {}});
}

void LineBoard::AddWireBytes(std::size_t index, std::int64_t count) {
  Lock lock(mutex_);
  PrinterRow& row = rows_.at(index);
  // A negative count takes bytes back; after 100 written, -150 gives 0, not -50.
  row.wireBytes = std::max<std::int64_t>(0, row.wireBytes + count);
  SetStateLocked(lock, index, PrinterState::Sending);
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
  Lock lock(mutex_);
  PrinterRow& row = rows_.at(index);
  // The row gathers the failures as "A; B", while the event's text holds the new one alone.
  if (!row.error.empty()) row.error += "; ";
  row.error += text;
  Post(lock, index, {Event::Kind::Message, row, text, {}});
}

void LineBoard::AddNote(std::size_t index, const std::string& text) {
  Lock lock(mutex_);
  Post(lock, index, {Event::Kind::Message, rows_.at(index), text, {}});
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
