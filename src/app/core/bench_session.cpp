#include "app/core/bench_session.h"

#include <utility>

#include "line/line_job_host.h"
#include "line/printer_reports.h"
#include "port/port_entries.h"
#include "port/system_os_port.h"

namespace zelt::app {
namespace {

// A printer's reports on its row of the board; the window reads the rows on its timer.
class BoardReports final : public PrinterReports {
 public:
  BoardReports(LineBoard& board, std::size_t index) : board_(board), index_(index) {}

  void Sent(std::int64_t sent, std::int64_t total) override { board_.SetProgress(index_, sent, total); }
  // The row's figures say the same; nobody but the window listens.
  void Progress(const ProgressReport& /*progress*/) override {}
  void Status(const std::string& line, std::optional<std::uint16_t> crc) override {
    board_.AddStatusLine(index_, line, crc);
  }
  void Message(MessageKind kind, const std::string& text) override {
    if (kind == MessageKind::Failure) {
      board_.AddMessage(index_, text);
    } else {
      board_.AddNote(index_, text);
    }
  }
  void Step(const JobStep& step) override {
    board_.SetStep(index_, step.step, step.steps, step.job, step.title);
  }

 private:
  LineBoard& board_;
  std::size_t index_;
};

class WindowPrinterSession final : public PrinterSession {
 public:
  WindowPrinterSession(LineBoard& board, std::size_t index, const PrinterSpec& spec, OsPortFactory openPort,
                       const std::function<bool()>& stopRequested, Clock& clock)
      : reports_(board, index), host_(HostSetup(spec, stopRequested, clock), std::move(openPort), reports_) {}

  JobRunHost& Host() override { return host_; }
  void JobThrew(const std::string& what) override { reports_.Message(MessageKind::Failure, what); }
  void JobEnded(PrinterState /*result*/, int /*status*/) override {}

 private:
  static LineJobHostSetup HostSetup(const PrinterSpec& spec, const std::function<bool()>& stopRequested,
                                    Clock& clock) {
    return {.port = PortCodeForEntry(spec.entry).value_or(kPortUsb),
            .clock = clock,
            .stopRequested = stopRequested};
  }

  BoardReports reports_;
  LineJobHost host_;
};

}  // namespace

PrinterSessions WindowPrinterSessions(LineBoard& board, std::function<bool()> stopRequested,
                                      std::shared_ptr<Clock> clock) {
  return [&board, stopRequested = std::move(stopRequested), clock = std::move(clock)](
             std::size_t index, const PrinterSpec& spec,
             OsPortFactory openPort) -> std::unique_ptr<PrinterSession> {
    return std::make_unique<WindowPrinterSession>(board, index, spec, std::move(openPort), stopRequested,
                                                  *clock);
  };
}

BenchSystem SystemBench(const Settings& settings) {
  auto clock = std::make_shared<SystemClock>();
  return {settings, clock, [](const Settings& own) { return MakeSystemOsPort(own); }, ListPorts,
          [clock](LineBoard& board, std::function<bool()> stopRequested) {
            return WindowPrinterSessions(board, std::move(stopRequested), clock);
          }};
}

}  // namespace zelt::app
