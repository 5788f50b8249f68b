#pragma once

#include <QFileDialog>
#include <optional>
#include <string>

namespace zelt::app::qt {

// Runs the window's open dialog once the job has set it up, so tests can answer the
// file choice instead of hunting a modal dialog.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;

  // The chosen file's path; nullopt when the operator cancels.
  virtual std::optional<std::string> Execute(QFileDialog& dialog) = 0;
};

// Hides the dialog's name completion if it outlived the dialog. Return in the name field
// accepts the dialog while the completion still shows, and the completion then stays open
// (it holds the pointer): the next click anywhere only closes it, so the first click on a
// job button after a file job would be lost.
void HideNameCompletion(QFileDialog& dialog);

// The dialog itself, modal over the main window.
class QtFileDialogs final : public FileDialogs {
 public:
  std::optional<std::string> Execute(QFileDialog& dialog) override;
};

}  // namespace zelt::app::qt
