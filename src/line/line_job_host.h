#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jobs/headless_job_host.h"
#include "line/printer_reports.h"
#include "port/port_code.h"
#include "util/clock.h"
#include "util/progress_meter.h"

namespace zelt {

// How a printer's host behaves where a person at a front end would be asked.
struct LineJobHostSetup {
  PortCode port = kPortUsb;
  Clock& clock;
  // "Retry again?" is answered yes until clear-to-send stayed off this long, then the
  // wait gives up with a failure saying so.
  std::chrono::milliseconds ctsTimeout{30000};
  bool quiet = false;  // notes are not reported (the observers still hear them)
  // One of the countdown's five seconds (tests and demos wait them out faster).
  std::chrono::milliseconds countdownTick{1000};
  // Asked between pause slices, chunks and clear-to-send questions once the job armed
  // its interrupts: true ends the job with Interrupted.
  std::function<bool()> stopRequested;
};

// The job host of one printer of a line: nobody answers it and nothing is printed. It
// tells its jobs' progress, status lines, messages and steps as values to `reports`,
// on the thread that runs the job.
class LineJobHost final : public HeadlessJobHost {
 public:
  LineJobHost(const LineJobHostSetup& setup, OsPortFactory makeOsPort, PrinterReports& reports);

  // JobHost
  // Throws Interrupted once a stop was asked for (after ArmInterrupts), as Pause does.
  void ProcessMessages() override;

  // PortPrompts
  RetryAnswer AskRetry() override;

  // JobRunHost
  void Inform(const std::string& text) override;
  void Tell(const std::string& text) override;
  void SetProgressJob(std::string job, int pass) override;
  void SetProgressStep(int step, int steps, const std::string& job, const std::string& title) override;
  void PrintStatusLine() override;
  // Five ticks, waited out in pauses (a stop request ends it).
  void RunCountdown() override;
  void ArmInterrupts() override;
  bool InterruptRequested() const override { return stopRequested_ && stopRequested_(); }

 private:
  void ThrowIfInterrupted() override;
  void OnDownloadBegins(std::int64_t total) override;
  void OnDownloadProgress(std::int64_t value) override;
  void OnDownloadEnds() override { Report(meter_.End(), true); }
  void Report(const std::optional<ProgressFigures>& figures, bool final);

  bool quiet_;
  std::chrono::milliseconds countdownTick_;
  std::function<bool()> stopRequested_;
  bool armed_ = false;
  PrinterReports& reports_;
  ProgressMeter meter_;
  ProgressReport progress_;  // the job, pass and step the readings carry
  std::int64_t progressTotal_ = 0;
};

}  // namespace zelt
