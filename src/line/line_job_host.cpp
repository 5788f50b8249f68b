/*
 * Turns what a job does on one printer into calls on reports_: byte counts, readings, messages,
 * steps and status lines. Download callbacks pass through meter_, and Report adds the job, pass
 * and step kept in progress_. This class's own stop checks count only after ArmInterrupts, and
 * surface as Interrupted.
 */
#include "line/line_job_host.h"

#include <algorithm>
#include <utility>

#include "util/interruption.h"

namespace zelt {

LineJobHost::LineJobHost(const LineJobHostSetup& setup, OsPortFactory makeOsPort, PrinterReports& reports)
    : HeadlessJobHost(setup.port, std::move(makeOsPort), setup.clock, setup.ctsTimeout),
      quiet_(setup.quiet),
      countdownTick_(setup.countdownTick),
      stopRequested_(setup.stopRequested),
      reports_(reports),
      meter_(setup.clock) {}

void LineJobHost::Inform(const std::string& text) {
  TellObserverOfMessage(text);
  if (!quiet_) reports_.Message(MessageKind::Note, text);
}

void LineJobHost::Tell(const std::string& text) {
  TellObserverOfMessage(text);
  reports_.Message(MessageKind::Failure, text);
}

void LineJobHost::ArmInterrupts() {
  armed_ = true;
  link_.stopRequested = stopRequested_;
}

void LineJobHost::ThrowIfInterrupted() {
  if (armed_ && InterruptRequested()) throw Interrupted();
}

void LineJobHost::ProcessMessages() {
  // Before the check, so that a reading the meter has ready still goes out when a stop request
  // throws.
  Report(meter_.Refresh(), false);
  ThrowIfInterrupted();
}

void LineJobHost::OnDownloadBegins(std::int64_t total) {
  progressTotal_ = total;
  reports_.Sent(0, total);
  Report(meter_.Begin(total), false);
}

void LineJobHost::OnDownloadProgress(std::int64_t value) {
  const std::optional<ProgressFigures> figures = meter_.Update(value);
  // With the total known, the counts follow every value, while a reading goes out only when the
  // meter returned figures.
  if (DownloadTotalKnown()) reports_.Sent(Progress(), progressTotal_);
  Report(figures, false);
}

void LineJobHost::Report(const std::optional<ProgressFigures>& figures, bool final) {
  if (!figures) return;
  // A copy: `final` must not stay set in progress_ for the next download.
  ProgressReport reading = progress_;
  reading.figures = *figures;
  reading.final = final;
  reports_.Progress(reading);
}

RetryAnswer LineJobHost::AskRetry() {
  ThrowIfInterrupted();
  const std::optional<std::string> giveUp = ClearToSendGiveUpText();
  // Without a give-up text the wait goes on.
  if (!giveUp) return RetryAnswer::Yes;
  reports_.Message(MessageKind::Failure, *giveUp);
  return RetryAnswer::GiveUp;
}

void LineJobHost::SetProgressJob(std::string job, int pass) {
  progress_.job = std::move(job);
  progress_.pass = pass;
}

void LineJobHost::SetProgressStep(int step, int steps, const std::string& job, const std::string& title) {
  progress_.step = step;
  progress_.steps = steps;
  reports_.Step({step, steps, job, title});
}

void LineJobHost::PrintStatusLine() {
  reports_.Status(StatusLine(), JobCrc());
  TellObserverOfStatus();
}

void LineJobHost::RunCountdown() {
  constexpr int kSeconds = 5;
  BeginCountdown();
  // At the default tick of 1000 ms the pauses add up to five seconds; a tick of 10 ms makes it 50
  // ms.
  for (int left = kSeconds; left > 0; --left) Pause(countdownTick_);
}

}  // namespace zelt
