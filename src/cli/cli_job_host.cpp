/*
 * Carries a job's messages, retry questions, progress and countdown over the console. Inform and
 * Tell both pass their text to the observer and then to WriteMessage, which picks JSON or plain
 * text; quiet silences only Inform. Interrupts are polled: ProcessMessages and AskRetry ask
 * whether one was requested and throw Interrupted, which unwinds the job.
 */
#include "cli/cli_job_host.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <istream>
#include <memory>
#include <ostream>

#include "cli/interrupt.h"
#include "util/ascii_case.h"
#include "util/json_line.h"
#include "util/utf8_text.h"

namespace zelt::cli {
namespace {

std::string Trimmed(const std::string& text) {
  const auto first =
      std::find_if_not(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
  // base() is the place just after the last character that is not a space. For a text of spaces
  // alone, first is the end and last the beginning, hence the comparison below.
  const auto last =
      std::find_if_not(text.rbegin(), text.rend(), [](unsigned char c) { return std::isspace(c); }).base();
  return first < last ? std::string(first, last) : std::string();
}

}  // namespace

CliJobHost::CliJobHost(PortCode port, OsPortFactory makeOsPort, Console console, Clock& clock,
                       std::chrono::milliseconds ctsTimeout, bool quiet,
                       std::chrono::milliseconds countdownTick)
    : HeadlessJobHost(port, std::move(makeOsPort), clock, ctsTimeout),
      console_(console),
      quiet_(quiet),
      display_(ProgressMode::None, console.err, clock),
      countdownTick_(countdownTick) {}

void CliJobHost::Inform(const std::string& text) {
  // Comes before the quiet test, so an observer also gets what the console does not print.
  TellObserverOfMessage(text);
  if (quiet_) return;
  WriteMessage(text);
}

void CliJobHost::WriteMessage(const std::string& text) {
  if (jsonMessages_) {
    console_.err << JsonLine(JsonObject{{"message", ValidUtf8(text)}}) << std::endl;
    return;
  }
  // Keeps the text from running on in the line of a progress bar.
  display_.BreakLine();
  console_.err << text << std::endl;
}

void CliJobHost::PrintStatusLine() {
  console_.out << StatusLine() << std::endl;
  statusLinePrinted_ = true;
  TellObserverOfStatus();
}

void CliJobHost::Tell(const std::string& text) {
  TellObserverOfMessage(text);
  WriteMessage(text);
}

void CliJobHost::SetProgressMode(ProgressMode mode) { display_.SetMode(mode); }

void CliJobHost::WatchInterrupts(std::function<bool()> requested) {
  // Copied here and moved only in the next line; the other way round this host would be left with
  // an empty function.
  interruptRequested_ = requested;
  link_.stopRequested = std::move(requested);
}

void CliJobHost::ArmInterrupts() {
  // Both are needed: once armed without a way to ask, a request would go unseen.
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

void CliJobHost::ProcessMessages() {
  display_.Refresh();
  ThrowIfInterrupted();
}

void CliJobHost::RunCountdown() {
  constexpr int kSeconds = 5;
  BeginCountdown();
  const bool shown = console_.errorIsTerminal && !quiet_ && !jsonMessages_;
  // Five ticks make 5 s at a tick of one second and 50 ms at 10 ms. The pauses also run when
  // nothing is shown, because the wait itself is what counts.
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
  // "  YES " becomes "yes" and is a Yes; anything else, an empty line included, is a No.
  answer = LowerCase(Trimmed(answer));
  return answer == "y" || answer == "yes" ? RetryAnswer::Yes : RetryAnswer::No;
}

RetryAnswer CliJobHost::AnswerScript() {
  const std::optional<std::string> giveUp = ClearToSendGiveUpText();
  // No text means there is still time to wait, so the script's answer is to try again.
  if (!giveUp) return RetryAnswer::Yes;
  console_.err << *giveUp << std::endl;
  return RetryAnswer::GiveUp;
}

void CliJobHost::SetProgressStep(int step, int steps, const std::string& job, const std::string& title) {
  display_.SetStep(step, steps, title);
  // A line's board shows the step in its row; a single run says it on a line.
  if (stepObserver_) {
    stepObserver_(step, steps, job, title);
  } else if (step > 0) {
    // Without an observer a step of 0 or less writes nothing, and quiet drops the others.
    Inform("Step " + title);
  }
}

}  // namespace zelt::cli
