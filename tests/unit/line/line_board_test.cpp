// The board tells its listeners after releasing its lock: every event of each printer
// in order, from many workers at once, and a slow listener holds up no other printer.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "line/board_reports.h"
#include "line/line_board.h"
#include "util/clock.h"

namespace zelt {
namespace {

using namespace std::chrono_literals;

// Keeps what it hears, by printer, as short texts: "state opening", "message m3",
// "progress 40/100".
class Recorder : public LineEvents {
 public:
  // The three callbacks turn their event into a short text and end in Keep(), the one place that
  // stores it, so a subclass can step in for all of them.
  void OnState(const PrinterRow& row) override { Keep(row, std::string("state ") + StateText(row.state)); }
  void OnMessage(const PrinterRow& row, const std::string& text) override { Keep(row, "message " + text); }
  void OnProgress(const PrinterRow& row, const ProgressReport& progress) override {
    Keep(row, "progress " + std::to_string(progress.figures.sent) + "/" +
                  std::to_string(progress.figures.total) + (progress.final ? " final" : ""));
  }

  // Returns a copy made under the lock, so a test can look at it while workers go on reporting. A
  // label not heard of yet gives an empty list.
  std::vector<std::string> Of(const std::string& label) {
    std::lock_guard lock(mutex_);
    return heard_[label];
  }
  // Waits (at most 10 s) until `label` has `count` events.
  bool WaitFor(const std::string& label, std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return heard_[label].size() >= count; });
  }

 protected:
  // Runs on whichever thread the board tells its listeners from, for several printers at once,
  // hence the lock around the map.
  virtual void Keep(const PrinterRow& row, const std::string& text) {
    std::lock_guard lock(mutex_);
    heard_[row.spec.label].push_back(text);
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::vector<std::string>> heard_;
};

// Label and port follow from the index: Printer(0) is P0 on COM1. Adding them in this order makes
// the index the board's row number too.
PrinterSpec Printer(int i) { return {"P" + std::to_string(i), "COM" + std::to_string(i + 1), "", ""}; }

TEST(LineBoardTest, TwoListenersHearEveryEventOfEveryWorkerInOrder) {
  constexpr int kPrinters = 4;
  constexpr int kEvents = 200;
  SystemClock clock;
  LineBoard board(clock);
  Recorder first, second;
  board.AddEvents(&first);
  board.AddEvents(&second);
  for (int i = 0; i < kPrinters; ++i) board.Add(Printer(i));

  std::vector<std::thread> workers;
  for (int i = 0; i < kPrinters; ++i) {
    // The index is captured by value, since the loop changes it while the worker runs.
    workers.emplace_back([&board, i] {
      BoardReports reports(board, static_cast<std::size_t>(i));
      board.StartJob(i);
      // The first bytes on the wire turn "opening" into "sending", which gives the second state in
      // the expected list.
      board.AddWireBytes(i, 10);
      for (int k = 0; k < kEvents; ++k) {
        reports.Message(MessageKind::Failure, "m" + std::to_string(k));
        // Counts 0/200 up to 199/200 and marks the last as final. The board passes on every
        // reading; it does not thin them out.
        reports.Progress({"raw", 0, 0, 0, {k, kEvents, std::nullopt}, k + 1 == kEvents});
      }
      board.EndJob(i, PrinterState::Done);
    });
  }
  // A display reading the rows meanwhile.
  std::thread display([&board] {
    for (int k = 0; k < 100; ++k) board.Rows();
  });
  // The lists are read only after all workers have ended, when no call into a listener can still
  // be running.
  for (std::thread& worker : workers) worker.join();
  display.join();

  // Two states, 200 pairs of message and progress, and the end: 403 texts for each printer.
  std::vector<std::string> expected = {"state opening", "state sending"};
  for (int k = 0; k < kEvents; ++k) {
    expected.push_back("message m" + std::to_string(k));
    expected.push_back("progress " + std::to_string(k) + "/" + std::to_string(kEvents) +
                       (k + 1 == kEvents ? " final" : ""));
  }
  expected.push_back("state done");
  // Order is checked for each printer by itself, because the workers may interleave in any way.
  for (int i = 0; i < kPrinters; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(first.Of(Printer(i).label), expected);
    EXPECT_EQ(second.Of(Printer(i).label), expected);
  }
  // Failure messages pile up in the row's error, joined by "; " as in "m0; m1; m2", with none
  // dropped.
  std::string error = "m0";
  for (int k = 1; k < kEvents; ++k) error += "; m" + std::to_string(k);
  EXPECT_EQ(board.Rows()[3].error, error);
}

// Stops in the first message of printer P0 until released.
class SlowListener final : public Recorder {
 public:
  void Release() {
    std::lock_guard lock(gate_);
    released_ = true;
    open_.notify_all();
  }
  // Gives up after 10 s and returns false, so a message that never arrives fails the test and does
  // not hang it.
  bool WaitUntilStuck() {
    std::unique_lock lock(gate_);
    return open_.wait_for(lock, 10s, [&] { return stuck_; });
  }

 private:
  void Keep(const PrinterRow& row, const std::string& text) override {
    // Recording comes first and lets go of the recorder's mutex before the wait. Waiting with it
    // held would block Of() and every other printer's events in this listener.
    Recorder::Keep(row, text);
    if (row.spec.label != "P0" || text != "message slow") return;
    std::unique_lock lock(gate_);
    stuck_ = true;
    open_.notify_all();
    // Waits longer than the 10 s the test allows the other calls, so the listener is still stuck
    // when they are judged, yet a test that goes wrong ends.
    open_.wait_for(lock, 20s, [&] { return released_; });
  }

  // A lock of its own, apart from the recorder's: P1's events can be stored while P0's message
  // waits here.
  std::mutex gate_;
  std::condition_variable open_;
  // Both flags share one condition variable, so each wait tests its own flag and a wake-up meant
  // for the other side does no harm.
  bool stuck_ = false;
  bool released_ = false;
};

TEST(LineBoardTest, ASlowListenerLosesNothingAndHoldsUpNoOtherPrinter) {
  SystemClock clock;
  LineBoard board(clock);
  SlowListener slow;
  Recorder other;
  board.AddEvents(&slow);
  board.AddEvents(&other);
  board.Add(Printer(0));
  board.Add(Printer(1));

  std::thread stuck([&board] { board.AddMessage(0, "slow"); });
  ASSERT_TRUE(slow.WaitUntilStuck());
  // Meanwhile the board serves everyone: P0's next events wait their turn behind the
  // slow one, P1's are told at once.
  auto meanwhile = std::async(std::launch::async, [&board] {
    board.AddMessage(0, "after");
    board.AddNote(0, "note");
    board.StartJob(1);
    board.AddMessage(1, "P1 goes on");
    board.EndJob(1, PrinterState::Failed);
    return board.Rows();
  });
  // Only noted here and asserted after the release and the join. Leaving the test now would
  // destroy a thread that is still joinable, which ends the whole program.
  const bool served = meanwhile.wait_for(10s) == std::future_status::ready;
  // Read before the release, which proves that P1's events were told while P0's message was still
  // stuck.
  const std::vector<std::string> heardOfP1 = slow.Of("P1");
  slow.Release();
  stuck.join();
  ASSERT_TRUE(served) << "the board waited for a listener of another printer";
  // The note is passed to the listeners but does not enter the row's error.
  EXPECT_EQ(meanwhile.get()[0].error, "slow; after");
  EXPECT_EQ(heardOfP1, (std::vector<std::string>{"state opening", "message P1 goes on", "state failed"}));

  // "after" and "note" came from another thread while "slow" was still being told, and still
  // follow it in both listeners.
  const std::vector<std::string> p0 = {"message slow", "message after", "message note"};
  EXPECT_EQ(slow.Of("P0"), p0);
  EXPECT_EQ(other.Of("P0"), p0);
}

TEST(LineBoardTest, ReportsOfAJobHostLandOnItsRow) {
  SystemClock clock;
  LineBoard board(clock);
  Recorder heard;
  board.AddEvents(&heard);
  board.Add(Printer(0));
  BoardReports reports(board, 0);
  board.StartJob(0);
  // A new step is told as a state event although the state stays "opening", which is why that text
  // appears twice below.
  reports.Step({1, 2, "firmware", "1/2 firmware"});
  reports.Sent(0, 300);
  // Figures for the row alone: they change sent and total without an event, and do not move the
  // state on to "sending".
  reports.Sent(120, 300);
  reports.Message(MessageKind::Note, "Pass 1");
  reports.Message(MessageKind::Failure, "Write to port failed");
  // An empty failure adds nothing to the error and makes no event.
  reports.Message(MessageKind::Failure, "");
  reports.Status("300 Bytes  CRC=AFE4", 0xAFE4);

  const PrinterRow row = board.Rows()[0];
  EXPECT_EQ(row.sent, 120);
  EXPECT_EQ(row.total, 300);
  EXPECT_EQ(row.error, "Write to port failed");  // notes are no failures
  EXPECT_EQ(row.stepTitle, "1/2 firmware");
  EXPECT_EQ(row.Crc(), "AFE4");
  EXPECT_EQ(row.statusLine, "300 Bytes  CRC=AFE4");
  EXPECT_EQ(heard.Of("P0"), (std::vector<std::string>{"state opening", "state opening", "message Pass 1",
                                                      "message Write to port failed"}));
}

}  // namespace
}  // namespace zelt
