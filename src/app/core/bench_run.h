#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/core/bench_view.h"
#include "app/core/button_jobs.h"
#include "line/bench_dashboard.h"
#include "line/line_board.h"
#include "line/line_log.h"
#include "line/line_worker.h"
#include "line/printer_spec.h"
#include "port/os_port.h"
#include "port/port_listing.h"
#include "port/settings.h"
#include "recipe/recipe.h"
#include "recipe/recipe_steps.h"
#include "util/clock.h"

namespace zelt::app {

// "Also serve the dashboard", with the command line's rules: on loopback anyone on this
// machine may look unless a token is given; off loopback a token is always asked for, made
// for the run when none is given.
struct BenchDashboardChoice {
  bool serve = false;
  std::string address = "127.0.0.1:0";  // [HOST:]PORT as --dashboard takes it; port 0: any free one
  // The operator's (else ZELT_DASHBOARD_TOKEN's, as on the command line); never kept in the
  // settings file.
  std::string token;
};

// What the operator chose in the production line's window.
struct BenchChoice {
  std::vector<PrinterSpec> printers;
  WindowJob job = WindowJob::Firmware;
  std::string file;               // the firmware, table or raw file; a font's entry name or file
  int slot = 0;                   // the font or table slot, 0 for A
  int chunkSize = 512;            // a firmware download's chunk size
  bool station = false;           // wait for printer after printer until stopped, instead of once
  bool runsRecipe = false;        // the job is the recipe's steps rather than `job`
  std::string recipe;             // the recipe file (TOML)
  recipe::RecipeRetries retries;  // a recipe's steps that sent nothing, tried again
  std::string logDir;             // empty: no logs; else a log per printer and summary.log
  BenchDashboardChoice dashboard;
};

// Why these printers cannot run together (a printer without a label, two sharing a
// label, a log file or a port), as Start would refuse them; empty when they can.
std::string PrintersProblem(const std::vector<PrinterSpec>& printers, const Settings& settings);

// The main window's jobs a line can run on every printer, in the order a chooser lists them.
const std::vector<WindowJob>& BenchJobs();
// "Download Firmware", as the main window's button says it.
std::string BenchJobName(WindowJob job);
// Whether the job takes a file, or a font and a slot, or a table slot.
bool BenchJobTakesFile(WindowJob job);
bool BenchJobTakesFont(WindowJob job);
bool BenchJobTakesSlot(WindowJob job);

// Why the choice cannot run (no printers, two sharing a port or a label, no file, no
// recipe, retries or a dashboard address out of bounds), or empty when it can. Reads no
// file: the recipe is read and checked when the run starts.
std::string CheckBenchChoice(const BenchChoice& choice, const Settings& settings);

// The chosen job as every printer runs it (one of the main window's jobs; a recipe's
// job is made when the run has read it).
PrinterJob BenchPrinterJob(const BenchChoice& choice);

// The command of `zelt-dl` that runs the same job on a printer: "firmware", "run", ...
std::string BenchCommandName(const BenchChoice& choice);

// What a run's logs name as the run: the command line that runs the same job
// ("zelt-download-tool --line: run bench.toml --retries 2"), with no secret in it.
std::string BenchRunText(const BenchChoice& choice);

// The recipe read and checked as `zelt-dl run` checks it (its format, every step and
// file, then what this machine must offer), or the first problem, naming the recipe's
// file, line and key.
struct BenchRecipeCheck {
  std::shared_ptr<const recipe::Recipe> recipe;
  std::string problem;
};
BenchRecipeCheck CheckBenchRecipe(const std::string& path, const Settings& settings);

// Where a run's dashboard serves and the token it asks for.
struct BenchServing {
  std::vector<std::string> urls;  // the first one to show first
  std::string token;              // empty: anyone on this machine may look
  bool tokenMade = false;         // made for this run: the operator must be shown it
};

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

  // Readies what the run needs before any port opens (the recipe read and checked, the
  // log folder, the dashboard listening), then starts the printers' workers (a bench:
  // once each; a station: until stopped). Returns why it cannot start, with nothing
  // started; empty when it started.
  std::string Start();
  // Ends every printer's job as Ctrl-C does: each counts as stopped, its port closed.
  void Stop();
  // Until every worker has ended.
  bool Running() const { return running_; }
  // Waits until the run has ended and every port is closed.
  void Wait();

  std::vector<PrinterRow> Rows() const { return board_.Rows(); }
  // A window's timer tick: the rows into the view. Once the run has ended it waits until
  // every port is closed, shows the final rows and returns true: the timer can stop.
  bool UpdateView(BenchView& view);
  RunTimes Times() const;
  // The time on the run's clock, for the tiles' rates and times left.
  Clock::TimePoint Now() const { return system_.clock->Now(); }
  bool Station() const { return choice_.station; }
  // Where the dashboard serves, when the run serves one (from Start on).
  std::optional<BenchServing> Serving() const;
  // What the run could not record (a log that lost lines, the summary not written); read
  // once the run has ended.
  std::vector<std::string> RecordProblems() const;

 private:
  std::string Prepare();
  void Run();
  PrinterJob RecipePrinterJob() const;
  // The summary log and what the logs lost, the dashboard stopped, the end time.
  void RecordEnd();

  const BenchChoice choice_;
  const BenchSystem system_;
  LineBoard board_;
  SharedFiles files_;
  std::shared_ptr<const recipe::Recipe> recipe_;
  std::unique_ptr<LineLog> log_;
  std::unique_ptr<BenchDashboard> dashboard_;
  bool prepared_ = false;  // Start has been called (on the window's thread only)
  std::atomic<bool> running_{false};
  std::thread thread_;
  mutable std::mutex timesMutex_;  // also guards recordProblems_
  RunTimes times_;
  std::vector<std::string> recordProblems_;
};

}  // namespace zelt::app
