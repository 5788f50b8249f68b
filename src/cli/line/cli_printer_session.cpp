#include "cli/line/cli_printer_session.h"

#include <memory>
#include <ostream>
#include <sstream>
#include <streambuf>

#include "cli/cli_job_host.h"
#include "cli/job_host_setup.h"
#include "cli/traced_run.h"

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

class CliPrinterSession final : public PrinterSession {
 public:
  CliPrinterSession(const CliSessionSetup& setup, std::size_t index, const PrinterSpec& spec,
                    OsPortFactory openPort)
      : outBuffer_(
            [&board = setup.board, index](const std::string& line) { board.AddStatusLine(index, line); }),
        errBuffer_([&board = setup.board, index](const std::string& line) {
          if (!line.empty() && line.front() == '{') {
            board.AddProgressJson(index, line);
          } else if (!line.empty()) {
            board.AddMessage(index, line);
          }
        }),
        out_(&outBuffer_),
        err_(&errBuffer_),
        trace_(OpenTrace(setup, spec)),
        host_(MakeJobHost(
            PrinterOptions(setup.options, spec),
            [openPort = std::move(openPort), trace = trace_] { return Traced(openPort(), trace); },
            // Nobody answers questions in a multi-printer run: "Retry again?" follows --cts-timeout.
            Console{in_, out_, err_, false, false}, setup.system.clock, setup.system.countdownTick)) {
    LineBoard& board = setup.board;
    if (trace_) ObserveForTrace(host_, trace_);
    // Notes are no failures: the printer's error column and JSON field carry failures only.
    host_.SetStatusSink([&board, index](const std::string& line, std::optional<std::uint16_t> crc) {
      board.AddStatusLine(index, line, crc);
    });
    host_.SetNoteSink([&board, index](const std::string& text) { board.AddNote(index, text); });
    host_.SetProgressMode(setup.progressMode == ProgressMode::Json ? ProgressMode::Json : ProgressMode::None);
    host_.SetStepObserver([&board, index, trace = trace_](int step, int steps, const std::string& jobName,
                                                          const std::string& title) {
      board.SetStep(index, step, steps, jobName, title);
      // Off the screen, but the trace tells each step as a single run's does.
      if (trace && step > 0) trace->Message("Step " + title);
    });
    host_.SetProgressObserver(
        [&board, index](std::int64_t sent, std::int64_t total) { board.SetProgress(index, sent, total); });
    // The signal handler is already in place; each job only watches for the request.
    host_.SetInterruptWatch({[] {}, setup.stopRequested});
  }

  JobRunHost& Host() override { return host_; }

  void JobThrew(const std::string& what) override {
    err_ << what << std::endl;
    if (trace_) trace_->Message(what);
  }

  void JobEnded(PrinterState result, int status) override {
    out_.flush();
    outBuffer_.Flush();
    errBuffer_.Flush();
    if (trace_) trace_->End(result == PrinterState::Stopped ? "stopped" : TraceOutcome(status));
  }

 private:
  static std::shared_ptr<trace::ByteTrace> OpenTrace(const CliSessionSetup& setup, const PrinterSpec& spec) {
    if (setup.traces == nullptr) return nullptr;
    std::shared_ptr<trace::ByteTrace> trace =
        setup.traces->For(spec.label);  // throws when it cannot be written
    trace->Note("job on " + spec.label + " (" + spec.PortText() + ")");
    return trace;
  }

  static GlobalOptions PrinterOptions(GlobalOptions options, const PrinterSpec& spec) {
    options.portEntry = spec.entry;
    options.device = spec.device;
    return options;
  }

  LineSinkBuffer outBuffer_;
  LineSinkBuffer errBuffer_;
  std::istringstream in_;  // nothing: `send` reads the line's standard input from its job
  std::ostream out_;
  std::ostream err_;
  std::shared_ptr<trace::ByteTrace> trace_;
  CliJobHost host_;
};

}  // namespace

PrinterSessions CliPrinterSessions(const CliSessionSetup& setup) {
  return [&setup](std::size_t index, const PrinterSpec& spec,
                  OsPortFactory openPort) -> std::unique_ptr<PrinterSession> {
    return std::make_unique<CliPrinterSession>(setup, index, spec, std::move(openPort));
  };
}

PrinterJob CommandPrinterJob(const CommandAction& action, const GlobalOptions& options,
                             const Settings& settings, Clock& clock, std::string standardInput,
                             std::function<bool()> stopRequested) {
  return [&action, &options, &settings, &clock, standardInput = std::move(standardInput),
          stopRequested = std::move(stopRequested)](JobRunHost& host) {
    std::istringstream in(standardInput);
    std::ostringstream out;  // the printer commands write through their host only
    std::ostringstream err;
    const InterruptWatch interrupt{[] {}, stopRequested};
    CommandEnv env{options, settings, Console{in, out, err, false, false}, host, interrupt, clock};
    return action(env);
  };
}

}  // namespace zelt::cli
