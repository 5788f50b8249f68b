/*
 * Shows the program's messages and questions as modal boxes, all built by one helper that returns
 * the button pressed.
 */
#include "app/qt/qt_message_boxes.h"

#include <QMessageBox>
#include <QString>

namespace zelt::app::qt {
namespace {

int Show(QWidget* parent, QMessageBox::Icon icon, const std::string& caption, const std::string& text,
         QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), buttons, parent);
  // Without this Qt guesses the format, and a text that looks like HTML would lose its tags.
  box.setTextFormat(Qt::PlainText);
  // Blocks the caller until the box is closed, while a nested event loop keeps delivering timers
  // and other events.
  return box.exec();
}

}  // namespace

void QtMessageBoxes::Plain(const std::string& caption, const std::string& text) {
  Show(parent_, QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
}

void QtMessageBoxes::Error(const std::string& caption, const std::string& text) {
  Show(parent_, QMessageBox::Critical, caption, text, QMessageBox::Ok);
}

bool QtMessageBoxes::AskYesNo(const std::string& caption, const std::string& text) {
  // Escape counts as No, the only rejecting button here, so just a press of Yes gives true.
  return Show(parent_, QMessageBox::Warning, caption, text, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

}  // namespace zelt::app::qt
