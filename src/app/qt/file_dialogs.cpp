#include "app/qt/file_dialogs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFile>

namespace zelt::app::qt {

void HideNameCompletion(QFileDialog& dialog) {
  // The completion's list is a window of its own, not a child of the dialog.
  for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
    QAbstractItemView* list = completer->popup();
    if (list->isVisible()) list->hide();
  }
}

std::optional<std::string> QtFileDialogs::Execute(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return QFile::encodeName(files.first()).toStdString();
}

}  // namespace zelt::app::qt
