#include "cli/line/line_run.h"

#include <atomic>
#include <condition_variable>
#include <iterator>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <thread>

#include "cli/exit_codes.h"
#include "cli/line/line_board.h"
#include "cli/line/line_log.h"
#include "cli/line/line_output.h"
#include "cli/line/line_worker.h"
#include "cli/line/station.h"

namespace zelt::cli {
namespace {

ProgressMode DisplayMode(const GlobalOptions& options, const Console& console) {
  if (options.progress == "json") return ProgressMode::Json;
  if (options.progress == "bar" && console.errorIsTerminal && !options.quiet) return ProgressMode::Bar;
  return ProgressMode::None;
}

}  // namespace

int RunLine(const LineRunRequest& request, const CliSystem& system) {
  const GlobalOptions& options = request.options;
  const Console& console = system.console;
  const Settings settings = system.loadSettings();

  LineBoard board;
  const bool scanUsb = request.line.station && request.printers.size() == 1 &&
                       request.printers.front().entry == "USB" && request.printers.front().device.empty();
  if (!scanUsb) {
    for (const PrinterSpec& printer : request.printers) board.Add(printer);
  }

  const ProgressMode mode = DisplayMode(options, console);
  StateLines stateLines(console.err);
  JsonEvents jsonEvents(console.err);
  std::unique_ptr<LiveTable> table;
  if (mode == ProgressMode::Json) {
    board.AddEvents(&jsonEvents);
  } else if (mode == ProgressMode::Bar) {
    table = std::make_unique<LiveTable>(console.err, request.line.station);
  } else if (!options.quiet) {
    board.AddEvents(&stateLines);
  }
  std::unique_ptr<LineLog> log;
  if (!request.line.logDir.empty()) {
    log = std::make_unique<LineLog>(request.line.logDir, request.commandLine);
    board.AddEvents(log.get());
  }

  std::string standardInput;
  if (request.readsStandardInput) {
    standardInput.assign(std::istreambuf_iterator<char>(console.in), std::istreambuf_iterator<char>());
  }
  const InterruptWatch& interrupt = system.interrupt;
  if (interrupt.arm && interrupt.requested) interrupt.arm();
  const auto stopRequested = [&board, &interrupt] {
    return board.StopRequested() || (interrupt.requested && interrupt.requested());
  };

  SharedFiles files;
  const LineJob job{request.action, options, settings,      system,       board,
                    files,          mode,    standardInput, stopRequested};
  const auto redraw = [&] {
    if (table) table->Draw(board.Rows(), LineClock::now());
  };

  if (request.line.station) {
    StationSetup setup{job, scanUsb, system.listPorts ? system.listPorts : ListPorts, redraw};
    // Ctrl-C reaches the station through the same request its jobs watch.
    std::thread watcher([&] {
      while (!stopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      board.RequestStop();
    });
    RunStation(setup);
    watcher.join();
  } else {
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t running = board.Size();
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < board.Size(); ++i) {
      workers.emplace_back([&, i] {
        const PrinterState result = RunPrinterJob(job, i);
        if (result == PrinterState::Failed && request.line.failFast) board.RequestStop();
        std::lock_guard lock(mutex);
        --running;
        finished.notify_all();
      });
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
    for (std::thread& worker : workers) worker.join();
  }
  redraw();

  const std::vector<PrinterRow> rows = board.Rows();
  bool allDone = !rows.empty();
  int failures = 0;
  for (const PrinterRow& row : rows) {
    if (!request.line.station && row.state != PrinterState::Done) allDone = false;
    failures += row.failures;
  }
  if (request.line.station) {
    allDone = failures == 0;
    console.err << "Station stopped; every port is closed" << std::endl;
  }
  WriteSummary(console.out, rows, request.line.station);
  if (mode == ProgressMode::Json) console.err << SummaryJson(rows, request.line.station) << std::endl;
  if (log && !log->WriteSummary(rows, request.line.station)) {
    console.err << "Cannot append to the summary log in \"" << request.line.logDir << "\"" << std::endl;
  }
  return allDone ? kExitDone : kExitFailed;
}

}  // namespace zelt::cli
