#include "app/qt/line_window_key.h"

#include <QKeySequence>
#include <QShortcut>
#include <utility>

namespace zelt::app::qt {

LineWindowKey::LineWindowKey(QWidget& mainWindow, MakeLineWindow makeWindow)
    : QObject(&mainWindow), makeWindow_(std::move(makeWindow)) {
  auto* key = new QShortcut(QKeySequence(Qt::Key_F12), &mainWindow);
  key->setContext(Qt::WindowShortcut);
  connect(key, &QShortcut::activated, this, &LineWindowKey::Open);
}

// A run still going ends as Stop ends it, every port closed, before the main window goes.
LineWindowKey::~LineWindowKey() = default;

void LineWindowKey::Open() {
  if (!window_) window_ = makeWindow_();
  window_->show();
  window_->raise();
  window_->activateWindow();
}

}  // namespace zelt::app::qt
