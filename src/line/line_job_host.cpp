#include "line/line_job_host.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "port/written_bytes_counter.h"
#include "util/interruption.h"

namespace zelt {
namespace {

std::string WithoutTrailingLineBreaks(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

LineJobHost::LineJobHost(const LineJobHostSetup& setup, OsPortFactory makeOsPort, PrinterReports& reports)
    : port_(setup.port),
      clock_(setup.clock),
      ctsTimeout_(setup.ctsTimeout),
      quiet_(setup.quiet),
      countdownTick_(setup.countdownTick),
      stopRequested_(setup.stopRequested),
      reports_(reports),
      meter_(setup.clock) {
  link_.makeOsPort = [this, inner = std::move(makeOsPort)]() -> std::unique_ptr<OsPort> {
    std::unique_ptr<OsPort> port = inner();
    if (!port) return port;
    return std::make_unique<WrittenBytesCounter>(std::move(port), bytesWritten_);
  };
  link_.prompts = this;
  link_.clock = &clock_;
}

void LineJobHost::ReportFailure(const std::string& text, const std::string& reason) {
  const std::string why = WithoutTrailingLineBreaks(reason);
  Tell(why.empty() ? text : text + ": " + why);
}

void LineJobHost::Inform(const std::string& text) {
  if (messageObserver_) messageObserver_(text);
  if (!quiet_) reports_.Message(MessageKind::Note, text);
}

void LineJobHost::Tell(const std::string& text) {
  if (messageObserver_) messageObserver_(text);
  reports_.Message(MessageKind::Failure, text);
}

void LineJobHost::ArmInterrupts() {
  armed_ = true;
  link_.stopRequested = stopRequested_;
}

void LineJobHost::ThrowIfInterrupted() {
  if (armed_ && InterruptRequested()) throw Interrupted();
}

void LineJobHost::Pause(std::chrono::milliseconds duration) {
  // In slices, so a stop during the pause between passes ends the job within a moment.
  constexpr std::chrono::milliseconds kSlice{50};
  ThrowIfInterrupted();
  while (duration > std::chrono::milliseconds::zero()) {
    const auto step = std::min(duration, kSlice);
    clock_.Sleep(step);
    duration -= step;
    ThrowIfInterrupted();
  }
}

void LineJobHost::ProcessMessages() {
  Report(meter_.Refresh(), false);
  ThrowIfInterrupted();
}

std::optional<std::string> LineJobHost::ChooseFile(const std::string&) { return file_; }

std::shared_ptr<const std::vector<std::uint8_t>> LineJobHost::LoadFile(const std::string& path,
                                                                       std::int64_t limit) {
  if (!fileSource_) return TransferHost::LoadFile(path, limit);
  auto bytes = fileSource_(path, limit);
  CheckLoadedSize(path, bytes->size(), limit);
  return bytes;
}

void LineJobHost::ShowProgress() {
  progressShown_ = true;
  progressTotalKnown_ = false;
}

void LineJobHost::HideProgress() {
  Report(meter_.End(), true);
  progressShown_ = false;
}

// The first maximum after the progress window shows is the body's size: the download's
// total, even 0 (which the gauge ignores) and even when a job moves the gauge's range
// again at its end.
void LineJobHost::SetProgressMax(std::int64_t value) {
  gauge_.SetMaxValue(value);
  if (!progressShown_ || progressTotalKnown_) return;
  progressTotalKnown_ = true;
  progressTotal_ = value;
  reports_.Sent(0, value);
  Report(meter_.Begin(value), false);
}

void LineJobHost::SetProgress(std::int64_t value) {
  gauge_.SetProgress(value);
  const std::optional<ProgressFigures> figures = meter_.Update(value);
  if (progressTotalKnown_) reports_.Sent(gauge_.Progress(), progressTotal_);
  Report(figures, false);
  ThrowIfInterrupted();
}

void LineJobHost::Report(const std::optional<ProgressFigures>& figures, bool final) {
  if (!figures) return;
  ProgressReport reading = progress_;
  reading.figures = *figures;
  reading.final = final;
  reports_.Progress(reading);
}

RetryAnswer LineJobHost::AskRetry() {
  ThrowIfInterrupted();
  // Each wait has its own clock: a printer that is busy now and then never adds up.
  const Clock::TimePoint now = clock_.Now();
  if (!waitStarted_) waitStarted_ = now;
  if (now - *waitStarted_ < ctsTimeout_) return RetryAnswer::Yes;

  std::ostringstream text;
  text << "The printer is not ready: clear-to-send stayed off for more than "
       << std::chrono::duration<double>(ctsTimeout_).count() << " s";
  reports_.Message(MessageKind::Failure, text.str());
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
  reports_.Status(statusLine_, JobCrc());
  if (statusObserver_) statusObserver_(statusLine_);
}

void LineJobHost::RunCountdown() {
  constexpr int kSeconds = 5;
  countdownStarted_ = false;
  Report(meter_.End(), true);
  for (int left = kSeconds; left > 0; --left) Pause(countdownTick_);
}

}  // namespace zelt
