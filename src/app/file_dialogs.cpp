/*
 * Runs the open dialog and returns the first selected path in the encoding Qt uses for file names.
 */
#include "file_dialogs.h"

#include <QFile>

namespace zelt::app {

std::optional<std::string> QtFileDialogs::Execute(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return QFile::encodeName(files.first()).toStdString();
}

}  // namespace zelt::app
