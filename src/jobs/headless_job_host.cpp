/*
 * Hosts a job that runs without a window: it answers the file prompt from a stored value, turns
 * gauge moves into download events, and ends waits by interrupt or timeout. The progress calls
 * depend on their order: ShowProgress arms the total, the first SetProgressMax begins the
 * download, SetProgress reports on it, and HideProgress or BeginCountdown ends it.
 */
#include "jobs/headless_job_host.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "port/written_bytes_counter.h"
#include "util/line_breaks.h"

namespace zelt {

HeadlessJobHost::HeadlessJobHost(PortCode port, OsPortFactory makeOsPort, Clock& clock,
                                 std::chrono::milliseconds ctsTimeout)
    : clock_(clock), port_(port), ctsTimeout_(ctsTimeout) {
  // Each port that opens is wrapped in a counter tied to bytesWritten_, and a null port passes
  // through unwrapped. The lambda captures this, so the host must outlive its use.
  link_.makeOsPort = [this, inner = std::move(makeOsPort)]() -> std::unique_ptr<OsPort> {
    std::unique_ptr<OsPort> opened = inner();
    if (!opened) return opened;
    return std::make_unique<WrittenBytesCounter>(std::move(opened), bytesWritten_);
  };
  link_.prompts = this;
  link_.clock = &clock_;
}

void HeadlessJobHost::ReportFailure(const std::string& text, const std::string& reason) {
  // A reason made only of line breaks becomes empty, and then the text is told without a colon.
  const std::string why = WithoutTrailingLineBreaks(reason);
  Tell(why.empty() ? text : text + ": " + why);
}

void HeadlessJobHost::Pause(std::chrono::milliseconds duration) {
  // In slices, so a stop during the pause between passes ends the job within a moment.
  constexpr std::chrono::milliseconds kSlice{50};
  ThrowIfInterrupted();
  while (duration > std::chrono::milliseconds::zero()) {
    // A pause of 120 ms sleeps 50, 50 and 20 ms, with an interrupt check after each.
    const auto step = std::min(duration, kSlice);
    clock_.Sleep(step);
    duration -= step;
    ThrowIfInterrupted();
  }
}

std::optional<std::string> HeadlessJobHost::ChooseFile(const std::string&) { return file_; }

std::shared_ptr<const std::vector<std::uint8_t>> HeadlessJobHost::LoadFile(const std::string& path,
                                                                           std::int64_t limit) {
  if (!fileSource_) return TransferHost::LoadFile(path, limit);
  auto bytes = fileSource_(path, limit);
  // The limit is checked here as well, whatever the source made of it.
  CheckLoadedSize(path, bytes->size(), limit);
  return bytes;
}

void HeadlessJobHost::ShowProgress() {
  progressShown_ = true;
  progressTotalKnown_ = false;
}

void HeadlessJobHost::HideProgress() {
  OnDownloadEnds();
  progressShown_ = false;
}

// The first maximum after the progress window shows is the body's size: the download's
// total, even 0 (which the gauge ignores) and even when a job moves the gauge's range
// again at its end.
void HeadlessJobHost::SetProgressMax(std::int64_t value) {
  gauge_.SetMaxValue(value);
  if (!progressShown_ || progressTotalKnown_) return;
  progressTotalKnown_ = true;
  OnDownloadBegins(value);
}

void HeadlessJobHost::SetProgress(std::int64_t value) {
  gauge_.SetProgress(value);
  OnDownloadProgress(value);
  ThrowIfInterrupted();
}

std::optional<std::string> HeadlessJobHost::ClearToSendGiveUpText() {
  const Clock::TimePoint now = clock_.Now();
  // The first call starts the clock, and later calls measure from that moment until ctsTimeout_ is
  // reached.
  if (!waitStarted_) waitStarted_ = now;
  if (now - *waitStarted_ < ctsTimeout_) return std::nullopt;
  std::ostringstream text;
  text << "The printer is not ready: clear-to-send stayed off for more than "
       << std::chrono::duration<double>(ctsTimeout_).count() << " s";
  return text.str();
}

void HeadlessJobHost::BeginCountdown() {
  countdownStarted_ = false;
  OnDownloadEnds();
}

}  // namespace zelt
