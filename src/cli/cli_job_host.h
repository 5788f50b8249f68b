#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/progress_display.h"
#include "jobs/job_run_host.h"
#include "port/link_context.h"
#include "port/os_port.h"
#include "port/port_prompts.h"
#include "transfer/gauge_range.h"
#include "util/clock.h"
#include "util/interruption.h"

namespace zelt::cli {

// The command line's side of a job: messages go to standard error, "Retry again?" is
// asked on a terminal, and a script without one is never left waiting for ever. The
// file jobs get the command's FILE argument for their file choice, and the progress
// window becomes the progress output on standard error.
class CliJobHost final : public JobRunHost, public PortPrompts {
 public:
  using OsPortFactory = std::function<std::unique_ptr<OsPort>()>;

  CliJobHost(PortCode port, OsPortFactory makeOsPort, Console console, Clock& clock,
             std::chrono::milliseconds ctsTimeout, bool quiet);

  // JobHost
  PortCode SelectedPortCode() override { return port_; }
  const LinkContext& Link() override { return link_; }
  void ShowMessage(const std::string& text) override;  // also PortPrompts::ShowMessage
  void ReportFailure(const std::string& text, const std::string& reason) override;
  // Both throw Interrupted once Ctrl-C was pressed (when WatchInterrupts is on).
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
  void SetStatusLine(const std::string& text) override {
    if (text != statusLine_) statusLinePrinted_ = false;
    statusLine_ = text;
  }
  void StartCountdown() override { countdownStarted_ = true; }

  // PortPrompts
  // Throws Interrupted once Ctrl-C was pressed (when WatchInterrupts is on).
  RetryAnswer AskRetry() override;
  void ClearToSendWaitStarted() override { waitStarted_ = clock_.Now(); }

  // JobRunHost
  // A line that only tells what is going on; --quiet drops it.
  void Inform(const std::string& text) override;
  // A line that tells how a command ended; --quiet keeps it.
  void Tell(const std::string& text) override;
  void SetFileArgument(std::string path) override { file_ = std::move(path); }
  void SetProgressJob(std::string job, int pass) override { display_.SetJob(std::move(job), pass); }
  // Announced as "Step 3/6 font B" unless a step observer is set.
  void SetProgressStep(int step, int steps, const std::string& job, const std::string& title) override;
  // Prints the status line on standard output, as a download that went out whole does,
  // and tells the status observer (a trace keeps every step's and every pass's).
  void PrintStatusLine() override;
  bool CountdownStarted() const override { return countdownStarted_; }
  // One tick a second; shown on a terminal unless quiet, waited out silently otherwise.
  void RunCountdown() override;
  // Arms the watch SetInterruptWatch gave and watches its requests (Ctrl-C).
  void ArmInterrupts() override;
  bool InterruptRequested() const override { return watch_.requested && watch_.requested(); }
  void SetFileSource(FileSource source) override { fileSource_ = std::move(source); }
  std::int64_t BytesWritten() const override { return bytesWritten_; }

  // How this run learns of Ctrl-C; ArmInterrupts arms it.
  void SetInterruptWatch(InterruptWatch watch) { watch_ = std::move(watch); }
  // How downloads show their progress, and the job name and pass their JSON lines carry.
  void SetProgressMode(ProgressMode mode);
  using StepObserver =
      std::function<void(int step, int steps, const std::string& job, const std::string& title)>;
  // Told of every SetProgressStep.
  void SetStepObserver(StepObserver observer) { stepObserver_ = std::move(observer); }
  // From now on Ctrl-C (as `requested` tells it) ends the job with Interrupted, also
  // while the link waits for the printer.
  void WatchInterrupts(std::function<bool()> requested);
  // --progress json on one printer: every message goes out as a JSON object
  // ({"message":"..."}), so each line of standard error is JSON; no countdown is drawn.
  void SetJsonMessages(bool json) { jsonMessages_ = json; }
  // Told of every message a job shows (also those --quiet keeps off the screen).
  void SetMessageObserver(std::function<void(const std::string&)> observer) {
    messageObserver_ = std::move(observer);
  }

  // The last status line a job left ("9 Bytes  CRC=374B").
  const std::string& StatusLine() const { return statusLine_; }
  void SetStatusObserver(std::function<void(const std::string&)> observer) {
    statusObserver_ = std::move(observer);
  }
  // Whether the status line as it is now was printed.
  bool StatusLinePrinted() const { return statusLinePrinted_; }
  void SetCountdownTick(std::chrono::milliseconds tick) { countdownTick_ = tick; }

 private:
  RetryAnswer AskPerson();
  RetryAnswer AnswerScript();
  void ThrowIfInterrupted();
  void WriteMessage(const std::string& text);  // on standard error: a line, or a JSON object

  PortCode port_;
  Console console_;
  Clock& clock_;
  std::chrono::milliseconds ctsTimeout_;
  bool quiet_;
  LinkContext link_;
  std::optional<Clock::TimePoint> waitStarted_;  // of the current clear-to-send wait

  std::optional<std::string> file_;
  GaugeRange gauge_;
  ProgressDisplay display_;
  bool progressShown_ = false;
  bool progressTotalKnown_ = false;
  std::string statusLine_;
  bool statusLinePrinted_ = false;
  std::function<void(const std::string&)> statusObserver_;
  bool countdownStarted_ = false;
  std::chrono::milliseconds countdownTick_ = std::chrono::seconds(1);
  std::function<bool()> interruptRequested_;
  InterruptWatch watch_;
  FileSource fileSource_;
  StepObserver stepObserver_;
  std::function<void(const std::string&)> messageObserver_;
  bool jsonMessages_ = false;
  std::int64_t bytesWritten_ = 0;
};

}  // namespace zelt::cli
