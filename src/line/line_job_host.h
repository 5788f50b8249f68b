#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jobs/job_run_host.h"
#include "line/printer_reports.h"
#include "port/link_context.h"
#include "port/os_port.h"
#include "port/port_code.h"
#include "port/port_prompts.h"
#include "transfer/gauge_range.h"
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
class LineJobHost final : public JobRunHost, public PortPrompts {
 public:
  using OsPortFactory = std::function<std::unique_ptr<OsPort>()>;

  LineJobHost(const LineJobHostSetup& setup, OsPortFactory makeOsPort, PrinterReports& reports);
  LineJobHost(const LineJobHost&) = delete;
  LineJobHost& operator=(const LineJobHost&) = delete;

  // JobHost
  PortCode SelectedPortCode() override { return port_; }
  const LinkContext& Link() override { return link_; }
  void ShowMessage(const std::string& text) override { Inform(text); }  // also PortPrompts'
  void ReportFailure(const std::string& text, const std::string& reason) override;
  // Both throw Interrupted once a stop was asked for (after ArmInterrupts).
  void Pause(std::chrono::milliseconds duration) override;
  void ProcessMessages() override;

  // TransferHost
  std::optional<std::string> ChooseFile(const std::string& filter) override;
  std::shared_ptr<const std::vector<std::uint8_t>> LoadFile(const std::string& path,
                                                            std::int64_t limit) override;
  void ShowProgress() override;
  void HideProgress() override;
  void SetProgressColor(GaugeColor) override {}
  void SetProgressMax(std::int64_t value) override;
  void SetProgress(std::int64_t value) override;  // throws Interrupted as Pause does
  std::int64_t Progress() override { return gauge_.Progress(); }
  void SetStatusLine(const std::string& text) override { statusLine_ = text; }
  void StartCountdown() override { countdownStarted_ = true; }

  // PortPrompts
  RetryAnswer AskRetry() override;
  void ClearToSendWaitStarted() override { waitStarted_ = clock_.Now(); }

  // JobRunHost
  void Inform(const std::string& text) override;
  void Tell(const std::string& text) override;
  void SetFileArgument(std::string path) override { file_ = std::move(path); }
  void SetProgressJob(std::string job, int pass) override;
  void SetProgressStep(int step, int steps, const std::string& job, const std::string& title) override;
  void PrintStatusLine() override;
  bool CountdownStarted() const override { return countdownStarted_; }
  // Five ticks, waited out in pauses (a stop request ends it).
  void RunCountdown() override;
  void ArmInterrupts() override;
  bool InterruptRequested() const override { return stopRequested_ && stopRequested_(); }
  void SetFileSource(FileSource source) override { fileSource_ = std::move(source); }
  std::int64_t BytesWritten() const override { return bytesWritten_; }

  // The last status line a job left ("9 Bytes  CRC=374B").
  const std::string& StatusLine() const { return statusLine_; }
  // Told of every message a job shows, notes a quiet host does not report included (a
  // trace of the printer's link keeps them all).
  void SetMessageObserver(std::function<void(const std::string&)> observer) {
    messageObserver_ = std::move(observer);
  }
  // Told of every status line reported.
  void SetStatusObserver(std::function<void(const std::string&)> observer) {
    statusObserver_ = std::move(observer);
  }

 private:
  void ThrowIfInterrupted();
  void Report(const std::optional<ProgressFigures>& figures, bool final);

  PortCode port_;
  Clock& clock_;
  std::chrono::milliseconds ctsTimeout_;
  bool quiet_;
  std::chrono::milliseconds countdownTick_;
  std::function<bool()> stopRequested_;
  bool armed_ = false;
  PrinterReports& reports_;
  LinkContext link_;
  std::optional<Clock::TimePoint> waitStarted_;  // of the current clear-to-send wait

  std::optional<std::string> file_;
  FileSource fileSource_;
  GaugeRange gauge_;
  ProgressMeter meter_;
  ProgressReport progress_;  // the job, pass and step the readings carry
  bool progressShown_ = false;
  bool progressTotalKnown_ = false;
  std::int64_t progressTotal_ = 0;
  std::string statusLine_;
  bool countdownStarted_ = false;
  std::int64_t bytesWritten_ = 0;
  std::function<void(const std::string&)> messageObserver_;
  std::function<void(const std::string&)> statusObserver_;
};

}  // namespace zelt
