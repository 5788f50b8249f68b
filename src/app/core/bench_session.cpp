/*
 * Builds the printer sessions that tie a line job host to one row of the shared board. A run calls
 * the factory once it has a board and a stop request, then calls the returned function with each
 * printer's index, spec and port opener. What the host reports goes through the session's reports
 * to that printer's row. A single clock serves the run and its hosts, so their times can be
 * compared.
 */
#include "app/core/bench_session.h"

#include <utility>

#include "line/board_reports.h"
#include "line/line_job_host.h"
#include "port/port_entries.h"
#include "port/system_os_port.h"

namespace zelt::app {
namespace {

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
    // An entry name without a port code falls back to the USB code instead of failing here.
    return {.port = PortCodeForEntry(spec.entry).value_or(kPortUsb),
            .clock = clock,
            .stopRequested = stopRequested};
  }

  // Declared before the host, which is constructed with it: members are built in this order and
  // destroyed in reverse.
  BoardReports reports_;
  LineJobHost host_;
};

}  // namespace

PrinterSessions WindowPrinterSessions(LineBoard& board, std::function<bool()> stopRequested,
                                      std::shared_ptr<Clock> clock) {
  // The board is captured by reference, so it must outlive this function and its sessions. The
  // clock is shared here but handed to each session as a plain reference, so an owner must remain
  // until the last session is gone.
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
