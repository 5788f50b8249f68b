#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jobs/job_run_host.h"
#include "port/link_context.h"
#include "port/os_port.h"
#include "port/port_code.h"
#include "port/port_prompts.h"
#include "transfer/gauge_range.h"
#include "util/clock.h"

namespace zelt {

// What every host without a person at a window does alike — the command line and each
// printer of a line: the file comes as an argument (or from a shared source), pauses are
// waited out in slices that watch the stop request, the bytes the ports took are
// counted, and the first maximum after the progress shows is the download's total. A
// host adds where its messages and progress go and how a stop is noticed.
class HeadlessJobHost : public JobRunHost, public PortPrompts {
 public:
  using OsPortFactory = std::function<std::unique_ptr<OsPort>()>;

  HeadlessJobHost(PortCode port, OsPortFactory makeOsPort, Clock& clock,
                  std::chrono::milliseconds ctsTimeout);
  HeadlessJobHost(const HeadlessJobHost&) = delete;
  HeadlessJobHost& operator=(const HeadlessJobHost&) = delete;

  // JobHost
  PortCode SelectedPortCode() override { return port_; }
  const LinkContext& Link() override { return link_; }
  // The window's message boxes tell, they do not fail a job: a quiet host drops them.
  void ShowMessage(const std::string& text) override { Inform(text); }  // also PortPrompts'
  void ReportFailure(const std::string& text, const std::string& reason) override;
  // Throws Interrupted once a stop was asked for.
  void Pause(std::chrono::milliseconds duration) override;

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
  void ClearToSendWaitStarted() override { waitStarted_ = clock_.Now(); }

  // JobRunHost
  void SetFileArgument(std::string path) override { file_ = std::move(path); }
  bool CountdownStarted() const override { return countdownStarted_; }
  void SetFileSource(FileSource source) override { fileSource_ = std::move(source); }
  std::int64_t BytesWritten() const override { return bytesWritten_; }

  // The last status line a job left ("9 Bytes  CRC=374B").
  const std::string& StatusLine() const { return statusLine_; }
  // Told of every message a job shows, those a quiet host does not show included (a
  // trace of the printer's link keeps them all).
  void SetMessageObserver(std::function<void(const std::string&)> observer) {
    messageObserver_ = std::move(observer);
  }
  // Told of every status line printed.
  void SetStatusObserver(std::function<void(const std::string&)> observer) {
    statusObserver_ = std::move(observer);
  }

 protected:
  // Throws Interrupted when a stop was asked for and the host watches for it.
  virtual void ThrowIfInterrupted() = 0;
  // The download of `total` bytes begins (the first maximum after ShowProgress).
  virtual void OnDownloadBegins(std::int64_t total) = 0;
  // The gauge moved to `value` during a download.
  virtual void OnDownloadProgress(std::int64_t value) = 0;
  // The progress window closes (also before the countdown).
  virtual void OnDownloadEnds() = 0;

  // Nobody answers "Retry again?": yes while clear-to-send has been off for less than
  // the time-out (each wait has its own clock, so a printer busy now and then never adds
  // up); after that the text that says the wait gives up.
  std::optional<std::string> ClearToSendGiveUpText();

  void TellObserverOfMessage(const std::string& text) const {
    if (messageObserver_) messageObserver_(text);
  }
  void TellObserverOfStatus() const {
    if (statusObserver_) statusObserver_(statusLine_);
  }
  bool DownloadTotalKnown() const { return progressTotalKnown_; }
  // The countdown begins: the job's request is answered and its progress window closes.
  void BeginCountdown();

  Clock& clock_;
  LinkContext link_;

 private:
  PortCode port_;
  std::chrono::milliseconds ctsTimeout_;
  std::optional<Clock::TimePoint> waitStarted_;  // of the current clear-to-send wait
  std::optional<std::string> file_;
  FileSource fileSource_;
  GaugeRange gauge_;
  bool progressShown_ = false;
  bool progressTotalKnown_ = false;
  std::string statusLine_;
  bool countdownStarted_ = false;
  std::int64_t bytesWritten_ = 0;
  std::function<void(const std::string&)> messageObserver_;
  std::function<void(const std::string&)> statusObserver_;
};

}  // namespace zelt
