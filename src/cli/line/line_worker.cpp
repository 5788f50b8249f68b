#include "cli/line/line_worker.h"

#include <exception>
#include <sstream>
#include <streambuf>

#include "cli/cli_job_host.h"
#include "cli/exit_codes.h"
#include "cli/job_host_setup.h"
#include "cli/trace/traced_run.h"
#include "port/forwarding_os_port.h"
#include "transfer/file_loading.h"

namespace zelt::cli {
namespace {

// A stream that hands each finished line to a function.
class LineSinkBuffer final : public std::streambuf {
 public:
  explicit LineSinkBuffer(std::function<void(const std::string&)> onLine) : onLine_(std::move(onLine)) {}
  ~LineSinkBuffer() override { Flush(); }

  // Hands over a last line without its line break.
  void Flush() {
    if (!line_.empty()) Emit();
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    if (ch == '\n') {
      Emit();
    } else if (ch == '\r') {
      line_.clear();  // a line redrawn in place: only its last drawing counts
    } else {
      line_ += ch;
    }
    return c;
  }

 private:
  void Emit() {
    std::string line;
    line.swap(line_);
    onLine_(line);
  }

  std::function<void(const std::string&)> onLine_;
  std::string line_;
};

// The OS layer of one printer, counting what reaches the port.
class CountingOsPort final : public ForwardingOsPort {
 public:
  CountingOsPort(std::unique_ptr<OsPort> inner, std::function<void(std::int64_t)> written)
      : ForwardingOsPort(std::move(inner)), written_(std::move(written)) {}

  bool Write(const std::uint8_t* data, std::size_t count) override {
    const bool written = Inner().Write(data, count);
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
  std::lock_guard lock(mutex_);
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

  Settings settings = SettingsForPrinter(job.settings, spec);
  GlobalOptions options = job.options;
  options.portEntry = spec.entry;
  options.device = spec.device;

  LineSinkBuffer outBuffer([&](const std::string& line) { board.AddStatusLine(index, line); });
  LineSinkBuffer errBuffer([&](const std::string& line) {
    if (!line.empty() && line.front() == '{') {
      board.AddProgressJson(index, line);
    } else if (!line.empty()) {
      board.AddMessage(index, line);
    }
  });
  std::istringstream in(job.standardInput);
  std::ostream out(&outBuffer);
  std::ostream err(&errBuffer);
  // Nobody answers questions in a multi-printer run: "Retry again?" follows --cts-timeout.
  const Console console{in, out, err, false, false};

  std::shared_ptr<ByteTrace> trace;
  if (job.traces != nullptr) {
    try {
      trace = job.traces->For(spec.label);
    } catch (const std::exception& error) {
      board.AddMessage(index, error.what());
      board.EndJob(index, PrinterState::Failed);
      return PrinterState::Failed;
    }
    trace->Note("job on " + spec.label + " (" + spec.PortText() + ")");
  }

  const CliSystem& system = job.system;
  CliJobHost host = MakeJobHost(
      options,
      [&system, &settings, &board, index, trace] {
        return Traced(std::make_unique<CountingOsPort>(
                          system.makeOsPort(settings),
                          [&board, index](std::int64_t n) { board.AddWireBytes(index, n); }),
                      trace);
      },
      console, system.clock, system.countdownTick);
  if (trace) ObserveForTrace(host, trace);
  // Notes are no failures: the printer's error column and JSON field carry failures only.
  host.SetNoteSink([&board, index](const std::string& text) { board.AddNote(index, text); });
  host.SetProgressMode(job.progressMode == ProgressMode::Json ? ProgressMode::Json : ProgressMode::None);
  host.SetFileSource([&job](const std::string& path, std::int64_t limit) {
    return job.files.Get(path, limit, job.stopRequested);
  });
  host.SetStepObserver(
      [&board, index, trace](int step, int steps, const std::string& jobName, const std::string& title) {
        board.SetStep(index, step, steps, jobName, title);
        // Off the screen, but the trace tells each step as a single run's does.
        if (trace && step > 0) trace->Message("Step " + title);
      });
  host.SetProgressObserver(
      [&board, index](std::int64_t sent, std::int64_t total) { board.SetProgress(index, sent, total); });
  // The signal handler is already in place; each job only watches for the request.
  const InterruptWatch interrupt{[] {}, job.stopRequested};
  host.SetInterruptWatch(interrupt);
  CommandEnv env{options, settings, console, host, interrupt, system.clock};

  int status = kExitFailed;
  try {
    status = job.action(env);
  } catch (const std::exception& error) {
    // A serial port that refuses its settings, an unreadable file, ...
    err << error.what() << std::endl;
    if (trace) trace->Message(error.what());
  }
  out.flush();
  outBuffer.Flush();
  errBuffer.Flush();
  const PrinterState result = status == kExitDone   ? PrinterState::Done
                              : job.stopRequested() ? PrinterState::Stopped
                                                    : PrinterState::Failed;
  if (trace) trace->End(result == PrinterState::Stopped ? "stopped" : TraceOutcome(status));
  board.EndJob(index, result);
  return result;
}

}  // namespace zelt::cli
