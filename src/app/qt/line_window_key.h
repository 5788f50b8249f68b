#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/qt/line_window.h"

namespace zelt::app::qt {

// F12 in the main window opens the production line's window beside it, or brings it
// forward when it is open already (with its printers and tiles as they were). No control
// of the main window takes F12, so its keys stay exactly as designed. The line window
// lives as long as the main window: closing it hides it.
class LineWindowKey : public QObject {
  Q_OBJECT

 public:
  using MakeLineWindow = std::function<std::unique_ptr<LineWindow>()>;

  LineWindowKey(QWidget& mainWindow, MakeLineWindow makeWindow);
  ~LineWindowKey() override;

  // The production line's window, once F12 has opened it.
  LineWindow* Window() const { return window_.get(); }
  void Open();

 private:
  MakeLineWindow makeWindow_;
  std::unique_ptr<LineWindow> window_;
};

}  // namespace zelt::app::qt
