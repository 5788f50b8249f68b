#pragma once

#include <windows.h>

#include <string>

#include "app/core/window_job_host_base.h"
#include "app/win32/progress_window.h"

namespace zelt::app::win32 {

// The Win32 window's side of every job: the message pump, the open dialog, the
// progress window, the status line and the countdown on the main window's timer (the
// rest is shared with the Qt window).
class Win32JobHost final : public WindowJobHostBase {
 public:
  static constexpr UINT_PTR kTimer1Id = 1;

  struct Windows {
    HWND main = nullptr;
    HWND statusBar = nullptr;
    ProgressWindow* progress = nullptr;
  };

  using WindowJobHostBase::WindowJobHostBase;

  void Attach(const Windows& windows) { windows_ = windows; }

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
  Windows windows_;
};

// "description|pattern|description|pattern" as the open dialog's filter: pairs of
// zero-terminated strings, ending in an empty one. A pair without a pattern is left out.
std::wstring OpenDialogFilter(const std::string& filter);

}  // namespace zelt::app::win32
