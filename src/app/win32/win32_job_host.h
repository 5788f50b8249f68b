#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "clock.h"
#include "link_context.h"
#include "message_boxes.h"
#include "os_port.h"
#include "port_prompts.h"
#include "progress_window.h"
#include "transfer_host.h"

namespace zelt::app::win32 {

// The Win32 window's side of every job: the selected port, the link, message boxes,
// pauses and the message pump, the open dialog, the progress window, the status line
// and the countdown on the main window's timer.
class Win32JobHost final : public TransferHost, public PortPrompts {
 public:
  using OsPortFactory = std::function<std::unique_ptr<OsPort>()>;
  static constexpr UINT_PTR kTimer1Id = 1;

  struct Windows {
    HWND main = nullptr;
    HWND statusBar = nullptr;
    ProgressWindow* progress = nullptr;
  };

  Win32JobHost(std::function<PortCode()> selectedPortCode, MessageBoxes& boxes, OsPortFactory makeOsPort);
  Win32JobHost(const Win32JobHost&) = delete;
  Win32JobHost& operator=(const Win32JobHost&) = delete;

  void Attach(const Windows& windows) { windows_ = windows; }

  PortCode SelectedPortCode() override;
  const LinkContext& Link() override;
  void ShowMessage(const std::string& text) override;
  void ReportFailure(const std::string& text, const std::string& reason) override;
  RetryAnswer AskRetry() override;
  void Pause(std::chrono::milliseconds duration) override;
  void ProcessMessages() override;

  // GetOpenFileNameW with the job's filter, starting in the program's folder.
  std::optional<std::string> ChooseFile(const std::string& filter) override;

  void ShowProgress() override;
  void HideProgress() override;
  void SetProgressColor(GaugeColor color) override;
  void SetProgressMax(std::int64_t value) override;
  void SetProgress(std::int64_t value) override;
  std::int64_t Progress() override;
  void SetStatusLine(const std::string& text) override;
  void StartCountdown() override;

  // One tick of Timer1: the countdown's next second; ends it once the gauge is full.
  void Timer1Timer();

 private:
  std::function<PortCode()> selectedPortCode_;
  MessageBoxes& boxes_;
  SystemClock clock_;
  LinkContext link_;
  Windows windows_;
};

// "description|pattern|description|pattern" as the open dialog's filter: pairs of
// zero-terminated strings, ending in an empty one. A pair without a pattern is left out.
std::wstring OpenDialogFilter(const std::string& filter);

}  // namespace zelt::app::win32
