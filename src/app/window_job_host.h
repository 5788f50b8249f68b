#pragma once

#include <functional>
#include <memory>

#include "clock.h"
#include "file_dialogs.h"
#include "link_context.h"
#include "message_boxes.h"
#include "os_port.h"
#include "port_prompts.h"
#include "transfer_host.h"

class QFileDialog;
class QStatusBar;
class QTimer;

namespace zelt {
class TfrmProgress;
}

namespace zelt::app {

// The window's side of every job: the selected port, the link, the message boxes,
// pauses and the message pump, and for the file jobs the open dialog, the progress
// window, the status line and the countdown.
class WindowJobHost final : public TransferHost, public PortPrompts {
 public:
  using OsPortFactory = std::function<std::unique_ptr<OsPort>()>;

  // The widgets the file jobs use; they belong to the main window.
  struct Widgets {
    QFileDialog* openDialog = nullptr;
    QStatusBar* statusBar = nullptr;
    TfrmProgress* progress = nullptr;
    QTimer* countdownTimer = nullptr;
  };

  WindowJobHost(std::function<PortCode()> selectedPortCode, MessageBoxes& boxes,
                OsPortFactory makeOsPort);
  WindowJobHost(const WindowJobHost&) = delete;
  WindowJobHost& operator=(const WindowJobHost&) = delete;

  void Attach(const Widgets& widgets) { widgets_ = widgets; }
  void SetFileDialogs(FileDialogs& dialogs) { fileDialogs_ = &dialogs; }

  PortCode SelectedPortCode() override;
  const LinkContext& Link() override;

  // Also the link's "USB not ready": a plain box with the application title.
  void ShowMessage(const std::string& text) override;
  // The window shows its own text only; the reason is for the command line.
  void ReportFailure(const std::string& text, const std::string& reason) override;

  // "Retry again?" answers Yes or No only: a person is there to decide.
  RetryAnswer AskRetry() override;

  void Pause(std::chrono::milliseconds duration) override;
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
  std::function<PortCode()> selectedPortCode_;
  MessageBoxes& boxes_;
  SystemClock clock_;
  LinkContext link_;
  Widgets widgets_;
  QtFileDialogs qtFileDialogs_;
  FileDialogs* fileDialogs_ = &qtFileDialogs_;
};

}  // namespace zelt::app
