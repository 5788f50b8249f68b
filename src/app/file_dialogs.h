#pragma once

#include <QFileDialog>
#include <optional>
#include <string>

namespace zelt::app {

// Runs the window's open dialog once the job has set it up, so tests can answer the
// file choice instead of hunting a modal dialog.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;

  // The chosen file's path; nullopt when the operator cancels.
  virtual std::optional<std::string> Execute(QFileDialog& dialog) = 0;
};

// The dialog itself, modal over the main window.
class QtFileDialogs final : public FileDialogs {
 public:
  std::optional<std::string> Execute(QFileDialog& dialog) override;
};

}  // namespace zelt::app
