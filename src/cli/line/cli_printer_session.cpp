/*
 * Connects one printer of a line to the board and, with --trace, to its own trace.
 * CliPrinterSessions gives the function that builds a session per printer; the session's
 * LineJobHost opens the port through a tracing wrapper and reports back to the session, which
 * passes the reports on to the printer's row. CommandPrinterJob wraps the parsed command so that
 * it can run once against each of these hosts.
 */
#include "cli/line/cli_printer_session.h"

#include <chrono>
#include <memory>
#include <sstream>

#include "cli/traced_run.h"
#include "line/board_reports.h"
#include "line/line_job_host.h"
#include "port/port_entries.h"

namespace zelt::cli {
namespace {

// An entry name without a port code falls back to USB, and the wait for CTS loses any fraction of
// a millisecond.
LineJobHostSetup HostSetup(const CliSessionSetup& setup, const PrinterSpec& spec) {
  const GlobalOptions& options = setup.options;
  return {PortCodeForEntry(spec.entry).value_or(kPortUsb),
          setup.system.clock,
          std::chrono::duration_cast<std::chrono::milliseconds>(
              std::chrono::duration<double>(options.ctsTimeoutSeconds)),
          options.quiet,
          setup.system.countdownTick,
          setup.stopRequested};
}

// The command line's session of one printer: a LineJobHost that tells the printer's row
// on the board, and its link, messages, status lines and steps in the printer's trace.
class CliPrinterSession final : public PrinterSession, private PrinterReports {
 public:
  CliPrinterSession(const CliSessionSetup& setup, std::size_t index, const PrinterSpec& spec,
                    OsPortFactory openPort)
      : board_(setup.board, index),
        trace_(OpenTrace(setup, spec)),
        host_(
            HostSetup(setup, spec),
            [openPort = std::move(openPort), trace = trace_] { return Traced(openPort(), trace); }, *this) {
    // The observers hold their own share of the trace, so it lives as long as either of them does.
    if (trace_) {
      host_.SetMessageObserver([trace = trace_](const std::string& text) { trace->Message(text); });
      host_.SetStatusObserver([trace = trace_](const std::string& line) { trace->Note("status: " + line); });
    }
  }

  JobRunHost& Host() override { return host_; }

  void JobThrew(const std::string& what) override {
    board_.Message(MessageKind::Failure, what);
    if (trace_) trace_->Message(what);
  }

  // A stopped job is recorded as "stopped" whatever its status; for other results the status
  // decides the word.
  void JobEnded(PrinterState result, int status) override {
    if (trace_) trace_->End(result == PrinterState::Stopped ? "stopped" : TraceOutcome(status));
  }

 private:
  // PrinterReports: the board's, and each step in the trace as a single run's says it.
  void Sent(std::int64_t sent, std::int64_t total) override { board_.Sent(sent, total); }
  void Progress(const ProgressReport& progress) override { board_.Progress(progress); }
  void Status(const std::string& line, std::optional<std::uint16_t> crc) override {
    board_.Status(line, crc);
  }
  void Message(MessageKind kind, const std::string& text) override { board_.Message(kind, text); }
  // The board gets each step report, also step 0, which ends a recipe; the trace leaves that one
  // out.
  void Step(const JobStep& step) override {
    board_.Step(step);
    if (trace_ && step.step > 0) trace_->Message("Step " + step.title);
  }

  // Runs before host_ is built, so a trace that cannot be written ends the constructor before this
  // session can open a port. Without --trace the result is null, which is why trace_ is tested
  // before use.
  static std::shared_ptr<trace::ByteTrace> OpenTrace(const CliSessionSetup& setup, const PrinterSpec& spec) {
    if (setup.traces == nullptr) return nullptr;
    std::shared_ptr<trace::ByteTrace> trace =
        setup.traces->For(spec.label);  // throws when it cannot be written
    trace->Note("job on " + spec.label + " (" + spec.PortText() + ")");
    return trace;
  }

  // The order matters: host_ is built from trace_ and reports to board_, so it must be declared
  // last, to be built after both and destroyed before them.
  BoardReports board_;
  std::shared_ptr<trace::ByteTrace> trace_;
  LineJobHost host_;
};

}  // namespace

// `setup` is captured by reference and must outlive the returned function.
PrinterSessions CliPrinterSessions(const CliSessionSetup& setup) {
  return [&setup](std::size_t index, const PrinterSpec& spec,
                  OsPortFactory openPort) -> std::unique_ptr<PrinterSession> {
    return std::make_unique<CliPrinterSession>(setup, index, spec, std::move(openPort));
  };
}

PrinterJob CommandPrinterJob(const CommandAction& action, const GlobalOptions& options,
                             const Settings& settings, Clock& clock, std::string standardInput,
                             std::function<bool()> stopRequested) {
  // The action, options, settings and clock are only referenced and must outlive the job. The
  // input text is the job's own copy, and each call reads it through a new stream, so every
  // printer gets it from the start.
  return [&action, &options, &settings, &clock, standardInput = std::move(standardInput),
          stopRequested = std::move(stopRequested)](JobRunHost& host) {
    std::istringstream in(standardInput);
    std::ostringstream out;  // the printer commands write through their host only
    std::ostringstream err;
    // Arming does nothing here; the command only asks stopRequested whether to give up.
    const InterruptWatch interrupt{[] {}, stopRequested};
    CommandEnv env{options, settings, Console{in, out, err, false, false}, host, interrupt, clock};
    return action(env);
  };
}

}  // namespace zelt::cli
