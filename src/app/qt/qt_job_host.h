#pragma once

#include "app/core/window_job_host_base.h"
#include "app/qt/file_dialogs.h"

class QFileDialog;
class QStatusBar;
class QTimer;

namespace zelt::app::qt {

class TfrmProgress;

// The Qt window's side of every job: the message pump, and for the file jobs the open
// dialog, the progress window, the status line and the countdown (the rest is shared
// with the Win32 window).
class QtJobHost final : public WindowJobHostBase {
 public:
  // The widgets the file jobs use; they belong to the main window.
  struct Widgets {
    QFileDialog* openDialog = nullptr;
    QStatusBar* statusBar = nullptr;
    TfrmProgress* progress = nullptr;
    QTimer* countdownTimer = nullptr;
  };

  using WindowJobHostBase::WindowJobHostBase;

  void Attach(const Widgets& widgets) { widgets_ = widgets; }
  void SetFileDialogs(FileDialogs& dialogs) { fileDialogs_ = &dialogs; }

  void ProcessMessages() override;

  // The open dialog with the job's filter, no options, starting in the program's folder.
  std::optional<std::string> ChooseFile(const std::string& filter) override;

  void ShowProgress() override;
  void HideProgress() override;
  void SetProgressColor(GaugeColor color) override;
  void SetProgressMax(std::int64_t value) override;
  void SetProgress(std::int64_t value) override;
  std::int64_t Progress() override;
  void SetStatusLine(const std::string& text) override;
  void StartCountdown() override;

 private:
  Widgets widgets_;
  QtFileDialogs qtFileDialogs_;
  FileDialogs* fileDialogs_ = &qtFileDialogs_;
};

}  // namespace zelt::app::qt
