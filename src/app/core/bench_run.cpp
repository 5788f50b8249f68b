/*
 * Takes an operator's choices for a production line from checking, through the run, to its
 * recorded end. The check functions return an empty text when nothing is wrong. BenchRun fills its
 * board from the choice; Start then prepares the recipe, log and dashboard on the caller's thread
 * and launches one thread that runs the line. That thread and the caller share the board, the
 * running flag, and the times and problems kept under a mutex. A run starts at most once; Stop
 * only asks, Wait joins, and the destructor does both.
 */
#include "app/core/bench_run.h"

#include <algorithm>
#include <exception>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "app/core/control_table.h"
#include "dashboard/dashboard_access.h"
#include "dashboard/token_source.h"
#include "jobs/printer_jobs.h"
#include "line/station.h"
#include "recipe/recipe_parser.h"

namespace zelt::app {

// JobProblem refuses a job outside this list, so a job added here also needs its case in
// BenchPrinterJob, which otherwise returns an empty job.
const std::vector<WindowJob>& BenchJobs() {
  static const std::vector<WindowJob> jobs = {
      WindowJob::Firmware, WindowJob::DlFirmware,        WindowJob::TrueTypeFont, WindowJob::FontTable,
      WindowJob::RawFile,  WindowJob::InitializePrinter, WindowJob::ChangeMode,
  };
  return jobs;
}

// A job without a button gives an empty name.
std::string BenchJobName(WindowJob job) {
  for (const ButtonJob& button : ButtonJobs()) {
    if (button.job == job) return MainWindowControl(button.button).caption;
  }
  return {};
}

// The TrueType font is left out although it also travels in the choice's file field; callers that
// need either ask BenchJobTakesFont as well.
bool BenchJobTakesFile(WindowJob job) {
  return job == WindowJob::Firmware || job == WindowJob::DlFirmware || job == WindowJob::FontTable ||
         job == WindowJob::RawFile;
}

bool BenchJobTakesFont(WindowJob job) { return job == WindowJob::TrueTypeFont; }

bool BenchJobTakesSlot(WindowJob job) {
  return job == WindowJob::TrueTypeFont || job == WindowJob::FontTable;
}

namespace {

// The job's own choices: one of the main window's jobs, or a recipe with its retries.
std::string JobProblem(const BenchChoice& choice) {
  // This branch returns before the job, file and chunk size are looked at, so values left there
  // from an earlier choice do not matter.
  if (choice.runsRecipe) {
    if (choice.recipe.empty()) return "Choose the recipe to run";
    if (choice.retries.retries < 0 || choice.retries.retries > recipe::kMaxRetries) {
      return "Retries must be from 0 to " + std::to_string(recipe::kMaxRetries);
    }
    // Not written as a negation: NaN is refused too.
    if (!(choice.retries.delaySeconds >= 0 && choice.retries.delaySeconds <= recipe::kMaxRetryDelaySeconds)) {
      return "The retry delay must be from 0 to 60 seconds";
    }
    return {};
  }
  if (std::find(BenchJobs().begin(), BenchJobs().end(), choice.job) == BenchJobs().end()) {
    return "\"" + BenchJobName(choice.job) + "\" does not run on a production line";
  }
  if (BenchJobTakesFile(choice.job) && choice.file.empty()) return "Choose the file to send";
  if (BenchJobTakesFont(choice.job) && choice.file.empty()) return "Choose the font to send";
  // Applies to each job, not just firmware: a raw file with chunk size 0 is refused too.
  if (choice.chunkSize <= 0) return "The chunk size must be a positive number";
  return {};
}

std::string DashboardProblem(const BenchDashboardChoice& choice) {
  // The address and token are not checked when nothing is to be served.
  if (!choice.serve) return {};
  if (const std::string problem = dashboard::ParseDashboardAddress(choice.address).problem;
      !problem.empty()) {
    return "The dashboard's address " + problem;
  }
  // An empty token is allowed, since Prepare then turns to the environment's.
  if (const std::string problem = dashboard::TokenProblem(choice.token);
      !choice.token.empty() && !problem.empty()) {
    return "The dashboard's token " + problem;
  }
  return {};
}

// Slot 0 gives TA, 2 gives TC and 25 gives TZ; a number outside 0 to 25 would leave the letters.
std::string SlotText(int slot) { return std::string("T") + static_cast<char>('A' + slot); }

}  // namespace

// Reports the first problem only. A recipe's content is not read here; Prepare does that through
// CheckBenchRecipe.
std::string CheckBenchChoice(const BenchChoice& choice, const Settings& settings) {
  if (choice.printers.empty()) return "Add at least one printer";
  if (const std::string problem = JobProblem(choice); !problem.empty()) return problem;
  if (const std::string problem = DashboardProblem(choice.dashboard); !problem.empty()) return problem;
  return PrintersProblem(choice.printers, settings);
}

// An empty list passes here; CheckBenchChoice is what refuses it.
std::string PrintersProblem(const std::vector<PrinterSpec>& printers, const Settings& settings) {
  for (const PrinterSpec& printer : printers) {
    if (printer.label.empty()) return "Every printer needs a label";
  }
  try {
    CheckPrintersDistinct(printers, settings);
  } catch (const PrinterListError& error) {
    return error.what();
  }
  return {};
}

// The lambdas hold copies of the values, because they run later, when the choice passed in may be
// gone.
PrinterJob BenchPrinterJob(const BenchChoice& choice) {
  const std::string file = choice.file;
  const int slot = choice.slot;
  const int chunkSize = choice.chunkSize;
  switch (choice.job) {
    case WindowJob::Firmware:
      return [file, chunkSize](JobRunHost& host) { return RunFirmwareJob(host, file, chunkSize); };
    case WindowJob::DlFirmware: return [file](JobRunHost& host) { return RunDlFirmwareJob(host, file); };
    case WindowJob::TrueTypeFont:
      return [file, slot](JobRunHost& host) { return RunFontJob(host, file, slot); };
    case WindowJob::FontTable:
      return [file, slot](JobRunHost& host) { return RunTableJob(host, file, slot); };
    case WindowJob::RawFile: return [file](JobRunHost& host) { return RunRawJob(host, file); };
    case WindowJob::InitializePrinter: return [](JobRunHost& host) { return RunInitJob(host); };
    case WindowJob::ChangeMode: return [](JobRunHost& host) { return RunChangeModeJob(host); };
    default: break;
  }
  return nullptr;  // CheckBenchChoice refuses the rest
}

std::string BenchCommandName(const BenchChoice& choice) {
  if (choice.runsRecipe) return "run";
  switch (choice.job) {
    case WindowJob::Firmware: return "firmware";
    case WindowJob::DlFirmware: return "dl-firmware";
    case WindowJob::TrueTypeFont: return "font";
    case WindowJob::FontTable: return "table";
    case WindowJob::RawFile: return "raw";
    case WindowJob::InitializePrinter: return "init";
    case WindowJob::ChangeMode: return "change-mode";
    default: return BenchJobName(choice.job);
  }
}

// Firmware at a station reads "zelt-download-tool --line: --station firmware fw.bin --chunk-size
// 1024"; a recipe with no retries ends at "--retries 0".
std::string BenchRunText(const BenchChoice& choice) {
  std::string text = "zelt-download-tool --line:";
  if (choice.station) text += " --station";
  text += " " + BenchCommandName(choice);
  if (choice.runsRecipe) {
    text += " " + choice.recipe + " --retries " + std::to_string(choice.retries.retries);
    if (choice.retries.retries > 0) {
      // A stream writes a delay of 1.5 as "1.5", where std::to_string would give "1.500000".
      std::ostringstream delay;
      delay << choice.retries.delaySeconds;
      text += " --retry-delay " + delay.str();
    }
    return text;
  }
  if (BenchJobTakesFile(choice.job) || BenchJobTakesFont(choice.job)) text += " " + choice.file;
  if (BenchJobTakesSlot(choice.job)) text += " --slot " + SlotText(choice.slot);
  if (choice.job == WindowJob::Firmware) text += " --chunk-size " + std::to_string(choice.chunkSize);
  return text;
}

// The result holds either the recipe or a problem, never both; exceptions from loading become the
// problem's text.
BenchRecipeCheck CheckBenchRecipe(const std::string& path, const Settings& settings) {
  recipe::Recipe checked;
  try {
    checked = recipe::LoadRecipe(path);
  } catch (const std::exception& error) {
    return {nullptr, error.what()};
  }
  if (std::string problem = recipe::RecipeSystemProblem(checked, settings); !problem.empty()) {
    return {nullptr, std::move(problem)};
  }
  return {std::make_shared<const recipe::Recipe>(std::move(checked)), {}};
}

// The board is built from the stored system's clock, so system_ must be declared before board_.
// The parameters are moved from by then, hence the members in the body.
BenchRun::BenchRun(BenchChoice choice, BenchSystem system)
    : choice_(std::move(choice)), system_(std::move(system)), board_(*system_.clock) {
  for (const PrinterSpec& printer : choice_.printers) board_.Add(printer);
}

// Destroying a joinable std::thread ends the program, so it must be joined; asking for the stop
// first keeps that join from waiting out the whole run.
BenchRun::~BenchRun() {
  Stop();
  Wait();
}

std::string BenchRun::Prepare() {
  // The recipe is checked first, so a bad one is refused before a log or dashboard is made.
  if (choice_.runsRecipe) {
    BenchRecipeCheck checked = CheckBenchRecipe(choice_.recipe, system_.settings);
    if (!checked.problem.empty()) return checked.problem;
    recipe_ = std::move(checked.recipe);
  }
  try {
    if (!choice_.logDir.empty()) {
      log_ = std::make_unique<LineLog>(choice_.logDir, BenchRunText(choice_));
      // The board gets a plain pointer, so the log must live as long as the board may report to
      // it.
      board_.AddEvents(log_.get());
    }
    if (choice_.dashboard.serve) {
      BenchDashboardSetup setup;
      setup.bench = {choice_.printers, choice_.station, BenchCommandName(choice_), choice_.logDir};
      setup.address = dashboard::ParseDashboardAddress(choice_.dashboard.address)
                          .address.value_or(dashboard::DashboardAddress{});
      // As on the command line: the token typed, else the environment's.
      const dashboard::TokenRead given =
          dashboard::ReadToken({choice_.dashboard.token, "", dashboard::TokenFromEnvironment()});
      if (!given.problem.empty()) return "The dashboard's token: " + given.problem;
      setup.givenToken = given.token;
      dashboard_ = std::make_unique<BenchDashboard>(setup, board_);
      // Set before the thread exists, so the run's first file read is seen too. The dashboard is
      // stopped at the end but not destroyed, which keeps the captured pointer valid.
      files_.SetReadObserver(
          [dashboard = dashboard_.get()](const std::string& path, const std::vector<std::uint8_t>& bytes) {
            dashboard->FileRead(path, bytes);
          });
    }
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return {};
}

std::string BenchRun::Start() {
  if (running_ || thread_.joinable() || prepared_) return "The run has started already";
  // Stays set when Prepare fails, so another attempt needs a new BenchRun.
  prepared_ = true;
  if (std::string problem = Prepare(); !problem.empty()) return problem;
  {
    std::lock_guard lock(timesMutex_);
    times_ = {system_.clock->Now(), std::nullopt};
  }
  // Set before the thread starts: set afterwards, it could overwrite the false of a very short
  // run, which would then seem to go on forever.
  running_ = true;
  thread_ = std::thread([this] { Run(); });
  return {};
}

void BenchRun::Run() {
  const std::function<bool()> stopRequested = [this] { return board_.StopRequested(); };
  const LineJob job{recipe_ ? RecipePrinterJob() : BenchPrinterJob(choice_),
                    system_.sessions(board_, stopRequested),
                    system_.settings,
                    board_,
                    files_,
                    system_.makeOsPort,
                    stopRequested};
  if (choice_.station) {
    RunStationUntilStopped({job, false, system_.listPorts, nullptr});
  } else {
    RunAllPrinters(job, false, [] {});
  }
  // The end is recorded before the flag drops, so whoever sees the run ended also finds its end
  // time and problems.
  RecordEnd();
  running_ = false;
}

// Copies of the job share one recipe through the shared pointer, which also keeps it alive while
// they run.
PrinterJob BenchRun::RecipePrinterJob() const {
  return [recipe = recipe_, retries = choice_.retries, password = system_.settings.radioPassword](
             JobRunHost& host) { return recipe::RunRecipeSteps(host, *recipe, retries, password); };
}

void BenchRun::RecordEnd() {
  // Taken first, so writing the summary and stopping the dashboard do not lengthen the run.
  const Clock::TimePoint ended = system_.clock->Now();
  std::vector<std::string> problems;
  if (log_) {
    if (!log_->WriteSummary(board_.Rows(), choice_.station, ended)) {
      problems.push_back("Cannot append to the summary log in \"" + choice_.logDir + "\"");
    }
    problems.insert(problems.end(), log_->Failures().begin(), log_->Failures().end());
  }
  if (dashboard_) dashboard_->Stop();
  // Locked only for the two assignments, so a window asking for the times does not wait for the
  // log or the dashboard.
  std::lock_guard lock(timesMutex_);
  times_.ended = ended;
  recordProblems_ = std::move(problems);
}

// The run's thread notices the request through stopRequested.
void BenchRun::Stop() { board_.RequestStop(); }

void BenchRun::Wait() {
  // Does nothing before Start or after an earlier join, so it may be called again, though not from
  // the run's own thread.
  if (thread_.joinable()) thread_.join();
}

bool BenchRun::UpdateView(BenchView& view) {
  // Read before the rows: the rows read after the end are the final ones.
  const bool ended = !Running();
  // A short wait, as clearing the flag is the last thing Run does.
  if (ended) Wait();
  view.Update(Rows(), Now(), Times());
  return ended;
}

RunTimes BenchRun::Times() const {
  std::lock_guard lock(timesMutex_);
  return times_;
}

// Needs no lock: the dashboard is set before the thread starts and is not replaced afterwards.
std::optional<BenchServing> BenchRun::Serving() const {
  if (!dashboard_) return std::nullopt;
  return BenchServing{dashboard_->Urls(), dashboard_->Token(), dashboard_->TokenMade()};
}

// Empty until the run has ended, and also when the records were written without trouble.
std::vector<std::string> BenchRun::RecordProblems() const {
  std::lock_guard lock(timesMutex_);
  return recordProblems_;
}

}  // namespace zelt::app
