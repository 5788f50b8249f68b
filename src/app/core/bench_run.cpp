#include "app/core/bench_run.h"

#include <algorithm>
#include <utility>

#include "app/core/control_table.h"
#include "jobs/printer_jobs.h"
#include "line/station.h"

namespace zelt::app {

const std::vector<WindowJob>& BenchJobs() {
  static const std::vector<WindowJob> jobs = {
      WindowJob::Firmware, WindowJob::DlFirmware,        WindowJob::TrueTypeFont, WindowJob::FontTable,
      WindowJob::RawFile,  WindowJob::InitializePrinter, WindowJob::ChangeMode,
  };
  return jobs;
}

std::string BenchJobName(WindowJob job) {
  for (const ButtonJob& button : ButtonJobs()) {
    if (button.job == job) return MainWindowControl(button.button).caption;
  }
  return {};
}

bool BenchJobTakesFile(WindowJob job) {
  return job == WindowJob::Firmware || job == WindowJob::DlFirmware || job == WindowJob::FontTable ||
         job == WindowJob::RawFile;
}

bool BenchJobTakesFont(WindowJob job) { return job == WindowJob::TrueTypeFont; }

bool BenchJobTakesSlot(WindowJob job) {
  return job == WindowJob::TrueTypeFont || job == WindowJob::FontTable;
}

std::string CheckBenchChoice(const BenchChoice& choice, const Settings& settings) {
  if (choice.printers.empty()) return "Add at least one printer";
  if (std::find(BenchJobs().begin(), BenchJobs().end(), choice.job) == BenchJobs().end()) {
    return "\"" + BenchJobName(choice.job) + "\" does not run on a production line";
  }
  if (BenchJobTakesFile(choice.job) && choice.file.empty()) return "Choose the file to send";
  if (BenchJobTakesFont(choice.job) && choice.file.empty()) return "Choose the font to send";
  if (choice.chunkSize <= 0) return "The chunk size must be a positive number";
  for (const PrinterSpec& printer : choice.printers) {
    if (printer.label.empty()) return "Every printer needs a label";
  }
  try {
    CheckPrintersDistinct(choice.printers, settings);
  } catch (const PrinterListError& error) {
    return error.what();
  }
  return {};
}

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

BenchRun::BenchRun(BenchChoice choice, BenchSystem system)
    : choice_(std::move(choice)), system_(std::move(system)), board_(*system_.clock) {
  for (const PrinterSpec& printer : choice_.printers) board_.Add(printer);
}

BenchRun::~BenchRun() {
  Stop();
  Wait();
}

void BenchRun::Start() {
  if (running_ || thread_.joinable()) return;
  {
    std::lock_guard lock(timesMutex_);
    times_ = {system_.clock->Now(), std::nullopt};
  }
  running_ = true;
  thread_ = std::thread([this] { Run(); });
}

void BenchRun::Run() {
  const std::function<bool()> stopRequested = [this] { return board_.StopRequested(); };
  const LineJob job{BenchPrinterJob(choice_),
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
  {
    std::lock_guard lock(timesMutex_);
    times_.ended = system_.clock->Now();
  }
  running_ = false;
}

void BenchRun::Stop() { board_.RequestStop(); }

void BenchRun::Wait() {
  if (thread_.joinable()) thread_.join();
}

RunTimes BenchRun::Times() const {
  std::lock_guard lock(timesMutex_);
  return times_;
}

}  // namespace zelt::app
