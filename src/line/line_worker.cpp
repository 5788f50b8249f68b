/*
 * Runs one job on each printer, in a thread of its own, and reports to the board. RunAllPrinters
 * starts the workers and redraws until none runs; each worker goes through RunPrinterJob, which
 * starts the job on the board, makes the session, runs the job and then tells session and board
 * how it ended. The workers share SharedFiles, and a port wrapper passes the count of bytes taken
 * on to the board.
 */
#include "line/line_worker.h"

#include <condition_variable>
#include <exception>
#include <system_error>
#include <thread>

#include "jobs/job_exit.h"
#include "port/forwarding_os_port.h"
#include "transfer/file_loading.h"

namespace zelt {
namespace {

// The OS layer of one printer, counting what reaches the port.
class CountingOsPort final : public ForwardingOsPort {
 public:
  CountingOsPort(std::unique_ptr<OsPort> inner, std::function<void(std::int64_t)> written)
      : ForwardingOsPort(std::move(inner)), written_(std::move(written)) {}

  bool Write(const std::uint8_t* data, std::size_t count) override {
    const bool written = Inner().Write(data, count);
    // A failed write still counts what the port took: 1000 of 4096 bytes add 1000.
    written_(static_cast<std::int64_t>(written ? count : Inner().LastWriteAccepted()));
    if (!written) TakeBackUnacknowledged();
    return written;
  }

  bool Finish() override {
    const bool acknowledged = Inner().Finish();
    if (!acknowledged) TakeBackUnacknowledged();
    return acknowledged;
  }

 private:
  // A network printer that failed never got what the system still held for it: the
  // count is what it acknowledged, as the job's own "N of M bytes" says.
  void TakeBackUnacknowledged() {
    // The figure is treated as a total, so only its growth is subtracted: 500 after a failed write
    // takes off 500, and 700 at Finish then takes off 200 more.
    const std::size_t unacknowledged = Inner().Unacknowledged();
    if (unacknowledged <= takenBack_) return;
    written_(-static_cast<std::int64_t>(unacknowledged - takenBack_));
    takenBack_ = unacknowledged;
  }

  std::function<void(std::int64_t)> written_;
  std::size_t takenBack_ = 0;
};

}  // namespace

std::shared_ptr<const std::vector<std::uint8_t>> SharedFiles::Get(
    const std::string& path, std::int64_t limit, const std::function<bool()>& stopRequested) {
  // Held during the read as well, so a second worker wanting the file waits and then finds it. The
  // observer runs under it too and must not call Get.
  std::lock_guard lock(mutex_);
  // Kept by path alone: `limit` counts only for the call that reads.
  if (auto found = files_.find(path); found != files_.end()) return found->second;
  if (auto failed = failures_.find(path); failed != failures_.end()) throw FileReadError(failed->second);
  try {
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(LoadWholeFile(path, limit, stopRequested));
    files_[path] = bytes;
    if (readObserver_) readObserver_(path, *bytes);
    return bytes;
  } catch (const FileReadError& error) {
    failures_[path] = error.what();
    throw;
  }
}

PrinterState RunPrinterJob(const LineJob& job, std::size_t index) {
  LineBoard& board = job.board;
  const PrinterSpec spec = board.Spec(index);
  board.StartJob(index);

  // The port factory below holds a reference to this copy, so it is declared before the session
  // and outlives it.
  const Settings settings = SettingsForPrinter(job.settings, spec);
  std::unique_ptr<PrinterSession> session;
  try {
    session = job.sessions(index, spec, [&job, &settings, &board, index] {
      return std::make_unique<CountingOsPort>(
          job.makeOsPort(settings), [&board, index](std::int64_t n) { board.AddWireBytes(index, n); });
    });
  } catch (const std::exception& error) {
    board.AddMessage(index, error.what());
    board.EndJob(index, PrinterState::Failed);
    return PrinterState::Failed;
  }
  JobRunHost& host = session->Host();
  host.SetFileSource([&job](const std::string& path, std::int64_t limit) {
    return job.files.Get(path, limit, job.stopRequested);
  });

  // Stays so when the job throws.
  int status = kExitFailed;
  try {
    status = job.run(host);
  } catch (const std::exception& error) {
    // A serial port that refuses its settings, an unreadable file, ...
    session->JobThrew(error.what());
  }
  // A job that went through is Done even if a stop came meanwhile; any other end after a stop
  // request is Stopped, a throw included.
  const PrinterState result = status == kExitDone   ? PrinterState::Done
                              : job.stopRequested() ? PrinterState::Stopped
                                                    : PrinterState::Failed;
  session->JobEnded(result, status);
  board.EndJob(index, result);
  return result;
}

void RunAllPrinters(const LineJob& job, bool failFast, const std::function<void()>& redraw) {
  LineBoard& board = job.board;
  std::mutex mutex;
  std::condition_variable finished;
  std::size_t running = 0;
  std::vector<std::thread> workers;
  const std::size_t printers = board.Size();
  workers.reserve(printers);
  for (std::size_t i = 0; i < printers && !job.stopRequested(); ++i) {
    {
      std::lock_guard lock(mutex);
      // Counted before the thread exists: a quick worker would otherwise take the unsigned count
      // below zero.
      ++running;
    }
    try {
      workers.emplace_back([&, i] {
        const PrinterState result = RunPrinterJob(job, i);
        if (result == PrinterState::Failed && failFast) board.RequestStop();
        std::lock_guard lock(mutex);
        --running;
        finished.notify_all();
      });
    } catch (const std::system_error& error) {
      // The system gives no more threads: this printer fails with the reason, the rest
      // are not started.
      board.StartJob(i);
      board.AddMessage(i, std::string("Cannot start a worker for this printer: ") + error.what());
      board.EndJob(i, PrinterState::Failed);
      board.RequestStop();
      std::lock_guard lock(mutex);
      // No worker will take this one off, and the loop below would wait forever.
      --running;
    }
  }
  {
    // The table at most five times a second, whatever the number of printers.
    std::unique_lock lock(mutex);
    while (running > 0) {
      lock.unlock();
      redraw();
      lock.lock();
      finished.wait_for(lock, std::chrono::milliseconds(200), [&] { return running == 0; });
    }
  }
  // The count reaches zero before the thread has returned, and the workers use this function's
  // locals by reference.
  for (std::thread& worker : workers) worker.join();
}

}  // namespace zelt
