#include "cli/line/line_run.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "cli/exit_codes.h"
#include "cli/job_host_setup.h"
#include "cli/line/cli_printer_session.h"
#include "cli/line/line_dashboard.h"
#include "cli/line/live_table.h"
#include "line/line_board.h"
#include "line/line_log.h"
#include "line/line_output.h"
#include "line/line_worker.h"
#include "line/station.h"

namespace zelt::cli {
namespace {

// A station on the USB entry alone, with no device named, serves whatever printer
// appears on USB: the board starts empty.
bool ScansUsb(const LineRunRequest& request) {
  return request.line.station && request.printers.size() == 1 && request.printers.front().entry == "USB" &&
         request.printers.front().device.empty();
}

// Where the board's events go: JSON lines, state lines or the live table on standard
// error (as --progress and --quiet ask), and the log folder when one is given.
class LineSinks {
 public:
  LineSinks(const LineRunRequest& request, ProgressMode mode, const Console& console, LineBoard& board)
      : stateLines_(console.err), jsonEvents_(console.err) {
    if (mode == ProgressMode::Json) {
      board.AddEvents(&jsonEvents_);
    } else if (mode == ProgressMode::Bar) {
      table_ = std::make_unique<LiveTable>(console.err, request.line.station);
    } else if (!request.options.quiet) {
      board.AddEvents(&stateLines_);
    }
    if (!request.line.logDir.empty()) {
      log_ = std::make_unique<LineLog>(request.line.logDir, request.commandLine);
      board.AddEvents(log_.get());
    }
  }

  void Redraw(const LineBoard& board) const {
    if (table_) table_->Draw(board.Rows(), board.RunClock().Now());
  }
  LineLog* Log() const { return log_.get(); }

 private:
  StateLines stateLines_;
  JsonEvents jsonEvents_;
  std::unique_ptr<LiveTable> table_;
  std::unique_ptr<LineLog> log_;
};

// Read once, before any worker starts: every printer's `send` gets the same lines.
std::string ReadStandardInput(const LineRunRequest& request, const Console& console) {
  if (!request.readsStandardInput) return {};
  return {std::istreambuf_iterator<char>(console.in), std::istreambuf_iterator<char>()};
}

// Catches Ctrl-C and returns what the jobs watch: Ctrl-C, or a stop the board asked for.
std::function<bool()> WatchStopRequests(LineBoard& board, const InterruptWatch& interrupt) {
  if (interrupt.arm && interrupt.requested) interrupt.arm();
  return [&board, &interrupt] {
    return board.StopRequested() || (interrupt.requested && interrupt.requested());
  };
}

// A line succeeds when every printer is done; a station, when no job it started failed
// or was cut short (a printer left with part of an image).
bool LineSucceeded(const std::vector<PrinterRow>& rows, bool station) {
  const SummaryCounts counts = CountSummary(rows, station);
  if (station) return counts.failed == 0 && counts.stopped == 0;
  return !rows.empty() && counts.passed == static_cast<int>(rows.size());
}

// False when the summary log could not be written.
bool WriteSummaries(const LineRunRequest& request, const std::vector<PrinterRow>& rows, ProgressMode mode,
                    const Console& console, LineLog* log, Clock::TimePoint now) {
  const bool station = request.line.station;
  if (station) console.err << "Station stopped; every port is closed" << std::endl;
  WriteSummary(console.out, rows, station, now);
  if (mode == ProgressMode::Json) console.err << SummaryJson(rows, station, now) << std::endl;
  if (log != nullptr && !log->WriteSummary(rows, station, now)) {
    console.err << "Cannot append to the summary log in \"" << request.line.logDir << "\"" << std::endl;
    return false;
  }
  return true;
}

// --dashboard: serving before any printer starts, so a busy address fails the run at once.
std::unique_ptr<BenchDashboard> StartDashboard(const LineRunRequest& request, LineBoard& board,
                                               SharedFiles& files, const Console& console) {
  if (request.line.dashboard.empty()) return nullptr;
  auto dashboard = StartLineDashboard(request, board, console.err);
  files.SetReadObserver(
      [dashboard = dashboard.get()](const std::string& path, const std::vector<std::uint8_t>& bytes) {
        dashboard->FileRead(path, bytes);
      });
  return dashboard;
}

}  // namespace

int RunLine(const LineRunRequest& request, const CliSystem& system) {
  const Console& console = system.console;
  const Settings& settings = request.settings;

  const auto listPorts = system.listPorts ? system.listPorts : ListPorts;
  LineBoard board(system.clock);
  const bool scanUsb = ScansUsb(request);
  if (!scanUsb) {
    for (const PrinterSpec& printer : request.printers) board.Add(printer);
  }
  const ProgressMode mode = ProgressModeFor(request.options, console);
  const LineSinks sinks(request, mode, console, board);
  SharedFiles files;
  std::unique_ptr<BenchDashboard> dashboard;
  try {
    // Up before standard input is read: the bench shows while `send` waits for its lines.
    dashboard = StartDashboard(request, board, files, console);
  } catch (const std::runtime_error& error) {
    console.err << error.what() << std::endl;
    return kExitFailed;
  }
  const std::string standardInput = ReadStandardInput(request, console);
  const std::function<bool()> stopRequested = WatchStopRequests(board, system.interrupt);

  std::unique_ptr<LineTraces> traces;
  if (!request.options.trace.empty()) {
    traces = std::make_unique<LineTraces>(request.options.trace, request.commandLine, system.clock,
                                          request.options.traceFull);
  }
  const CliSessionSetup sessionSetup{request.options, system, board, stopRequested, traces.get()};
  const LineJob job{CommandPrinterJob(request.action, request.options, settings, system.clock, standardInput,
                                      stopRequested),
                    CliPrinterSessions(sessionSetup),
                    settings,
                    board,
                    files,
                    system.makeOsPort,
                    stopRequested};
  const auto redraw = [&sinks, &board] { sinks.Redraw(board); };
  if (request.line.station) {
    RunStationUntilStopped({job, scanUsb, listPorts, redraw});
  } else {
    RunAllPrinters(job, request.line.failFast, redraw);
  }
  redraw();

  const std::vector<PrinterRow> rows = board.Rows();
  bool logsWritten = WriteSummaries(request, rows, mode, console, sinks.Log(), system.clock.Now());
  if (dashboard) dashboard->Stop();
  // A record the operator asked for and did not get is a failure of the run.
  if (const LineLog* log = sinks.Log(); log != nullptr) {
    for (const std::string& failure : log->Failures()) {
      console.err << failure << std::endl;
      logsWritten = false;
    }
  }
  if (traces) {
    for (const std::string& failure : traces->Failures()) {
      console.err << failure << std::endl;
      logsWritten = false;
    }
  }
  return LineSucceeded(rows, request.line.station) && logsWritten ? kExitDone : kExitFailed;
}

}  // namespace zelt::cli
