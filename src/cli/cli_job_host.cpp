#include "cli/cli_job_host.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <istream>
#include <memory>
#include <ostream>

#include "cli/interrupt.h"
#include "port/written_bytes_counter.h"
#include "util/ascii_case.h"
#include "util/json_line.h"
#include "util/utf8_text.h"

namespace zelt::cli {
namespace {

std::string WithoutTrailingLineBreaks(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string Trimmed(const std::string& text) {
  const auto first =
      std::find_if_not(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
  const auto last =
      std::find_if_not(text.rbegin(), text.rend(), [](unsigned char c) { return std::isspace(c); }).base();
  return first < last ? std::string(first, last) : std::string();
}

}  // namespace

CliJobHost::CliJobHost(PortCode port, OsPortFactory makeOsPort, Console console, Clock& clock,
                       std::chrono::milliseconds ctsTimeout, bool quiet)
    : port_(port),
      console_(console),
      clock_(clock),
      ctsTimeout_(ctsTimeout),
      quiet_(quiet),
      display_(ProgressMode::None, console.err, clock) {
  link_.makeOsPort = [this, inner = std::move(makeOsPort)]() -> std::unique_ptr<OsPort> {
    std::unique_ptr<OsPort> port = inner();
    if (!port) return port;
    return std::make_unique<WrittenBytesCounter>(std::move(port), bytesWritten_);
  };
  link_.prompts = this;
  link_.clock = &clock_;
}

// The window's message boxes tell, they do not fail a job: --quiet drops them.
void CliJobHost::ShowMessage(const std::string& text) { Inform(text); }

void CliJobHost::ReportFailure(const std::string& text, const std::string& reason) {
  const std::string why = WithoutTrailingLineBreaks(reason);
  const std::string message = why.empty() ? text : text + ": " + why;
  if (messageObserver_) messageObserver_(message);
  WriteMessage(message);
}

void CliJobHost::Inform(const std::string& text) {
  if (messageObserver_) messageObserver_(text);
  if (quiet_) return;
  WriteMessage(text);
}

void CliJobHost::WriteMessage(const std::string& text) {
  if (jsonMessages_) {
    console_.err << JsonLine(JsonObject{{"message", ValidUtf8(text)}}) << std::endl;
    return;
  }
  display_.BreakLine();
  console_.err << text << std::endl;
}

void CliJobHost::PrintStatusLine() {
  console_.out << statusLine_ << std::endl;
  statusLinePrinted_ = true;
  if (statusObserver_) statusObserver_(statusLine_);
}

void CliJobHost::Tell(const std::string& text) {
  if (messageObserver_) messageObserver_(text);
  WriteMessage(text);
}

void CliJobHost::SetProgressMode(ProgressMode mode) { display_.SetMode(mode); }

void CliJobHost::WatchInterrupts(std::function<bool()> requested) {
  interruptRequested_ = requested;
  link_.stopRequested = std::move(requested);
}

void CliJobHost::ArmInterrupts() {
  if (watch_.arm && watch_.requested) {
    watch_.arm();
    WatchInterrupts(watch_.requested);
  }
}

void CliJobHost::ThrowIfInterrupted() {
  if (interruptRequested_ && interruptRequested_()) {
    display_.BreakLine();
    throw Interrupted();
  }
}

void CliJobHost::Pause(std::chrono::milliseconds duration) {
  // In slices, so Ctrl-C during the pause between passes ends a run within a moment.
  constexpr std::chrono::milliseconds kSlice{50};
  ThrowIfInterrupted();
  while (duration > std::chrono::milliseconds::zero()) {
    const auto step = std::min(duration, kSlice);
    clock_.Sleep(step);
    duration -= step;
    ThrowIfInterrupted();
  }
}

void CliJobHost::ProcessMessages() {
  display_.Refresh();
  ThrowIfInterrupted();
}

std::optional<std::string> CliJobHost::ChooseFile(const std::string&) { return file_; }

std::shared_ptr<const std::vector<std::uint8_t>> CliJobHost::LoadFile(const std::string& path,
                                                                      std::int64_t limit) {
  if (!fileSource_) return TransferHost::LoadFile(path, limit);
  auto bytes = fileSource_(path, limit);
  CheckLoadedSize(path, bytes->size(), limit);
  return bytes;
}

void CliJobHost::ShowProgress() {
  progressShown_ = true;
  progressTotalKnown_ = false;
}

void CliJobHost::HideProgress() {
  display_.End();
  progressShown_ = false;
}

// The first maximum after the progress window shows is the body's size: that is the
// download's total, even 0 (which the gauge ignores) and even when a job moves the
// gauge's range again at its end.
void CliJobHost::SetProgressMax(std::int64_t value) {
  gauge_.SetMaxValue(value);
  if (progressShown_ && !progressTotalKnown_) {
    progressTotalKnown_ = true;
    display_.Begin(value);
  }
}

void CliJobHost::SetProgress(std::int64_t value) {
  gauge_.SetProgress(value);
  display_.Update(value);
  ThrowIfInterrupted();
}

void CliJobHost::RunCountdown() {
  constexpr int kSeconds = 5;
  countdownStarted_ = false;
  display_.End();
  const bool shown = console_.errorIsTerminal && !quiet_ && !jsonMessages_;
  for (int left = kSeconds; left > 0; --left) {
    if (shown) console_.err << "\rCountdown: " << left << " s " << std::flush;
    Pause(countdownTick_);
  }
  if (shown) console_.err << "\rCountdown: done" << std::endl;
}

RetryAnswer CliJobHost::AskRetry() {
  ThrowIfInterrupted();
  return console_.interactive ? AskPerson() : AnswerScript();
}

RetryAnswer CliJobHost::AskPerson() {
  console_.err << kRetryCaption << ": " << kRetryText << " [y/N] " << std::flush;
  std::string answer;
  const bool answered = static_cast<bool>(std::getline(console_.in, answer));
  // Ctrl-C cuts the read short (the signal does not restart it).
  if (interruptRequested_ && interruptRequested_()) {
    console_.err << std::endl;
    ThrowIfInterrupted();
  }
  if (!answered) {
    // Nobody can answer any more: asking again every 2 seconds would only spin.
    console_.err << std::endl;
    return RetryAnswer::GiveUp;
  }
  answer = LowerCase(Trimmed(answer));
  return answer == "y" || answer == "yes" ? RetryAnswer::Yes : RetryAnswer::No;
}

RetryAnswer CliJobHost::AnswerScript() {
  // Each wait has its own clock: a printer that is busy now and then never adds up.
  const Clock::TimePoint now = clock_.Now();
  if (!waitStarted_) waitStarted_ = now;
  if (now - *waitStarted_ < ctsTimeout_) return RetryAnswer::Yes;

  const double seconds = std::chrono::duration<double>(ctsTimeout_).count();
  console_.err << "The printer is not ready: clear-to-send stayed off for more than " << seconds << " s"
               << std::endl;
  return RetryAnswer::GiveUp;
}

void CliJobHost::SetProgressStep(int step, int steps, const std::string& job, const std::string& title) {
  display_.SetStep(step, steps, title);
  // A line's board shows the step in its row; a single run says it on a line.
  if (stepObserver_) {
    stepObserver_(step, steps, job, title);
  } else if (step > 0) {
    Inform("Step " + title);
  }
}

}  // namespace zelt::cli
