#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/progress_display.h"
#include "jobs/headless_job_host.h"
#include "port/port_code.h"
#include "port/port_prompts.h"
#include "util/clock.h"
#include "util/interruption.h"

namespace zelt::cli {

// The command line's side of a job: messages go to standard error, "Retry again?" is
// asked on a terminal, and a script without one is never left waiting for ever. The
// file jobs get the command's FILE argument for their file choice, and the progress
// window becomes the progress output on standard error.
class CliJobHost final : public HeadlessJobHost {
 public:
  // `countdownTick`: one of the countdown's five seconds (tests wait them out faster).
  CliJobHost(PortCode port, OsPortFactory makeOsPort, Console console, Clock& clock,
             std::chrono::milliseconds ctsTimeout, bool quiet,
             std::chrono::milliseconds countdownTick = std::chrono::seconds(1));

  // JobHost
  // Throws Interrupted once Ctrl-C was pressed (when WatchInterrupts is on), as Pause does.
  void ProcessMessages() override;

  // TransferHost
  void SetStatusLine(const std::string& text) override {
    if (text != StatusLine()) statusLinePrinted_ = false;
    HeadlessJobHost::SetStatusLine(text);
  }

  // PortPrompts
  // Throws Interrupted once Ctrl-C was pressed (when WatchInterrupts is on).
  RetryAnswer AskRetry() override;

  // JobRunHost
  // A line that only tells what is going on; --quiet drops it.
  void Inform(const std::string& text) override;
  // A line that tells how a command ended; --quiet keeps it.
  void Tell(const std::string& text) override;
  void SetProgressJob(std::string job, int pass) override { display_.SetJob(std::move(job), pass); }
  // Announced as "Step 3/6 font B" unless a step observer is set.
  void SetProgressStep(int step, int steps, const std::string& job, const std::string& title) override;
  // Prints the status line on standard output, as a download that went out whole does,
  // and tells the status observer (a trace keeps every step's and every pass's).
  void PrintStatusLine() override;
  // One tick a second; shown on a terminal unless quiet, waited out silently otherwise.
  void RunCountdown() override;
  // Arms the watch SetInterruptWatch gave and watches its requests (Ctrl-C).
  void ArmInterrupts() override;
  bool InterruptRequested() const override { return watch_.requested && watch_.requested(); }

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

  // Whether the status line as it is now was printed.
  bool StatusLinePrinted() const { return statusLinePrinted_; }

 private:
  void ThrowIfInterrupted() override;
  void OnDownloadBegins(std::int64_t total) override { display_.Begin(total); }
  void OnDownloadProgress(std::int64_t value) override { display_.Update(value); }
  void OnDownloadEnds() override { display_.End(); }
  RetryAnswer AskPerson();
  RetryAnswer AnswerScript();
  void WriteMessage(const std::string& text);  // on standard error: a line, or a JSON object

  Console console_;
  bool quiet_;
  ProgressDisplay display_;
  bool statusLinePrinted_ = false;
  std::chrono::milliseconds countdownTick_;
  std::function<bool()> interruptRequested_;
  InterruptWatch watch_;
  StepObserver stepObserver_;
  bool jsonMessages_ = false;
};

}  // namespace zelt::cli
