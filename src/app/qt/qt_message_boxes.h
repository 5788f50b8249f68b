#pragma once

#include <QPointer>
#include <QWidget>

#include "app/core/message_boxes.h"

namespace zelt::app::qt {

// Modal QMessageBox boxes over the given parent (none: centred on the screen).
class QtMessageBoxes final : public MessageBoxes {
 public:
  void SetParent(QWidget* parent) { parent_ = parent; }

  void Plain(const std::string& caption, const std::string& text) override;
  void Error(const std::string& caption, const std::string& text) override;
  bool AskYesNo(const std::string& caption, const std::string& text) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace zelt::app::qt
