#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "line/printer_spec.h"
#include "util/clock.h"
#include "util/progress_report.h"

namespace zelt {

enum class PrinterState {
  Waiting,  // not started yet
  Absent,   // the station waits for the printer to appear
  Opening,  // the job started: opening the port, waiting for clear-to-send
  Sending,  // bytes are going out
  Done,
  Failed,
  Stopped,  // Ctrl-C, or --fail-fast after another printer failed
  Leaving,  // the station waits for the printer to go away
};

// The word the tables, the lines and the logs use ("sending").
const char* StateText(PrinterState state);
bool IsFinal(PrinterState state);
// The five words (and colours) a printer's tile shows: waiting, sending, done, failed,
// gone. `seen`: a job started on it at least once; `lastPassed`: its latest job went
// out whole.
const char* TileWord(PrinterState state, bool seen, bool lastPassed);

// Everything known about one printer of the run.
struct PrinterRow {
  PrinterSpec spec;
  PrinterState state = PrinterState::Waiting;
  std::int64_t sent = 0;       // body bytes of the download, as its progress shows them
  std::int64_t total = 0;      // the body's size; 0 before a download starts
  std::int64_t wireBytes = 0;  // bytes written in this job (a network printer: acknowledged)
  std::optional<Clock::TimePoint> jobStart, sendStart, jobEnd;
  std::string statusLine;   // what a single run would print on standard output
  std::string crc;          // the CRC-16 a firmware job sent ("AFE4"); empty for other jobs
  std::string error;        // the job's messages on failure, joined
  std::string lastFailure;  // the messages of the latest job that failed or was cut short
  int passes = 0;           // jobs that went out whole
  int failures = 0;
  int stopped = 0;  // jobs cut short (Ctrl-C, --fail-fast): the printer holds a part at most
  // A recipe's step the job is at (or ended at): 3 of 6, "font", "3/6 font B"; 0: no recipe.
  int step = 0;
  int steps = 0;
  std::string stepJob;
  std::string stepTitle;
  int retries = 0;  // steps tried again because they had sent nothing

  // A station's printer that never appeared while it ran.
  bool NeverSeen() const { return !jobStart.has_value(); }

  // "step 3/6 font B" while a recipe runs; empty otherwise.
  std::string StepText() const { return steps > 0 ? "step " + stepTitle : std::string(); }
  // The CRC the firmware job sent ("AFE4"); empty for jobs without one.
  const std::string& Crc() const { return crc; }
  double Seconds(Clock::TimePoint now) const;
  std::optional<double> Rate(Clock::TimePoint now) const;
};

// Told of what happens on the board, with a copy of the printer's row as it was then.
// The board has released its lock by the time it calls: the workers of different
// printers call at the same time, so a listener guards what it shares; the events of one
// printer come one at a time, in the order they happened.
class LineEvents {
 public:
  virtual ~LineEvents() = default;
  virtual void OnState(const PrinterRow& row) = 0;
  virtual void OnMessage(const PrinterRow& row, const std::string& text) { (void)row, (void)text; }
  // A reading of the printer's download: at most five a second, and the last (final).
  virtual void OnProgress(const PrinterRow& row, const ProgressReport& progress) {
    (void)row, (void)progress;
  }
};

// The rows of every printer, written by the workers and read by the display.
class LineBoard {
 public:
  // `clock` stamps each job's start, first reading and end: the run's one clock, which
  // the workers, the station and the displays share.
  explicit LineBoard(Clock& clock) : clock_(clock) {}

  Clock& RunClock() const { return clock_; }
  std::size_t Add(const PrinterSpec& spec);
  void AddEvents(LineEvents* events);

  // A new job starts on printer `index`: its figures start over, its counts stay.
  void StartJob(std::size_t index);
  void SetState(std::size_t index, PrinterState state);
  void EndJob(std::size_t index, PrinterState result);
  // The download's figures after a chunk: the row only, no event.
  void SetProgress(std::size_t index, std::int64_t sent, std::int64_t total);
  // A reading of the download: the row's figures, and an event.
  void AddProgress(std::size_t index, const ProgressReport& progress);
  // A recipe's next step starts (the same step again: a retry); told as a state of its own.
  void SetStep(std::size_t index, int step, int steps, const std::string& job, const std::string& title);
  // Bytes the printer took; negative when a network printer never acknowledged some.
  void AddWireBytes(std::size_t index, std::int64_t count);
  // A job went out whole: its status line and, for a firmware job, the CRC it sent.
  void AddStatusLine(std::size_t index, const std::string& line, std::optional<std::uint16_t> crc = {});
  // A message of the job: it goes to the printer's error (its failures), and to the events.
  void AddMessage(std::size_t index, const std::string& text);
  // A line that only tells what is going on ("ok" before a raw file): to the events only.
  void AddNote(std::size_t index, const std::string& text);

  std::vector<PrinterRow> Rows() const;
  // One printer's spec: a worker needs its own row only, not a copy of every row.
  PrinterSpec Spec(std::size_t index) const;
  std::size_t Size() const;

  // Asks every worker to stop (Ctrl-C, --fail-fast).
  void RequestStop() { stop_ = true; }
  bool StopRequested() const { return stop_; }

 private:
  struct Event {
    enum class Kind { State, Message, Progress } kind;
    PrinterRow row;  // as it was when the event happened
    std::string text;
    ProgressReport progress;
  };
  // A printer's events not yet told, and whether a thread is telling them now.
  struct Outbox {
    std::deque<Event> events;
    bool telling = false;
  };
  using Lock = std::unique_lock<std::mutex>;

  void SetStateLocked(Lock& lock, std::size_t index, PrinterState state);
  void SetProgressLocked(PrinterRow& row, std::int64_t sent, std::int64_t total, Clock::TimePoint now);
  // Queues the event and, unless another thread tells this printer's events already,
  // tells every queued one with the lock released. Returns with the lock held.
  void Post(Lock& lock, std::size_t index, Event event);
  static void Tell(const std::vector<LineEvents*>& listeners, const Event& event);

  Clock& clock_;
  mutable std::mutex mutex_;
  std::vector<PrinterRow> rows_;
  std::vector<Outbox> outboxes_;  // one a row
  std::vector<LineEvents*> events_;
  std::atomic<bool> stop_{false};
};

}  // namespace zelt
