#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/core/bench_view.h"
#include "app/core/button_jobs.h"
#include "line/line_board.h"
#include "line/line_worker.h"
#include "line/printer_spec.h"
#include "port/os_port.h"
#include "port/port_listing.h"
#include "port/settings.h"
#include "util/clock.h"

namespace zelt::app {

// What the operator chose in the production line's window.
struct BenchChoice {
  std::vector<PrinterSpec> printers;
  WindowJob job = WindowJob::Firmware;
  std::string file;      // the firmware, table or raw file; a font's entry name or file
  int slot = 0;          // the font or table slot, 0 for A
  int chunkSize = 512;   // a firmware download's chunk size
  bool station = false;  // wait for printer after printer until stopped, instead of once
};

// The main window's jobs a line can run on every printer, in the order a chooser lists them.
const std::vector<WindowJob>& BenchJobs();
// "Download Firmware", as the main window's button says it.
std::string BenchJobName(WindowJob job);
// Whether the job takes a file, or a font and a slot, or a table slot.
bool BenchJobTakesFile(WindowJob job);
bool BenchJobTakesFont(WindowJob job);
bool BenchJobTakesSlot(WindowJob job);

// Why the choice cannot run (no printers, two sharing a port or a label, no file), or
// empty when it can.
std::string CheckBenchChoice(const BenchChoice& choice, const Settings& settings);

// The chosen job as every printer runs it.
PrinterJob BenchPrinterJob(const BenchChoice& choice);

// What a run uses of the system; the tests give their own.
struct BenchSystem {
  Settings settings;
  std::shared_ptr<Clock> clock;
  std::function<std::unique_ptr<OsPort>(const Settings&)> makeOsPort;
  std::function<PortListing(const Settings&)> listPorts;
  // Each printer's host; `stopRequested` is the run's stop request.
  std::function<PrinterSessions(LineBoard& board, std::function<bool()> stopRequested)> sessions;
};

// One run of the production line on a thread of its own. The window reads Rows() on its
// timer; the workers never wait for the window.
class BenchRun {
 public:
  BenchRun(BenchChoice choice, BenchSystem system);
  ~BenchRun();  // stops the run and waits until every port is closed
  BenchRun(const BenchRun&) = delete;
  BenchRun& operator=(const BenchRun&) = delete;

  // Starts the printers' workers (a bench: once each; a station: until stopped).
  void Start();
  // Ends every printer's job as Ctrl-C does: each counts as stopped, its port closed.
  void Stop();
  // Until every worker has ended.
  bool Running() const { return running_; }
  // Waits until the run has ended and every port is closed.
  void Wait();

  std::vector<PrinterRow> Rows() const { return board_.Rows(); }
  RunTimes Times() const;
  // The time on the run's clock, for the tiles' rates and times left.
  Clock::TimePoint Now() const { return system_.clock->Now(); }
  bool Station() const { return choice_.station; }

 private:
  void Run();

  const BenchChoice choice_;
  const BenchSystem system_;
  LineBoard board_;
  SharedFiles files_;
  std::atomic<bool> running_{false};
  std::thread thread_;
  mutable std::mutex timesMutex_;
  RunTimes times_;
};

}  // namespace zelt::app
