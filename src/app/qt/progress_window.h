// The progress window on Linux (Qt 6 Widgets), TfrmProgress; its Win32 twin is win32/progress_window.

#pragma once

#include <QFrame>
#include <QWidget>
#include <cstdint>

#include "app/qt/gauge.h"

namespace zelt::app::qt {

// The borderless progress strip: one gauge in a sunken panel. The file jobs show
// it while they stream a file; after a DL-mode download it serves as the
// countdown. It is a tool window of its owner, shown without taking the
// activation from the main window or a dialog, and it centres itself on the
// screen every time it is shown.
class TfrmProgress : public QWidget {
  Q_OBJECT

 public:
  // Sets the gauge's MaxValue, MinValue and Progress in that order, so
  // (owner, 0, 0, 0) leaves the range 0..100 with progress 0. Starts hidden.
  TfrmProgress(QWidget* owner, std::int64_t maximum, std::int64_t minimum, std::int64_t progress);

  void setVisible(bool visible) override;

  QFrame* Panel1 = nullptr;
  TCGauge* ggProgress = nullptr;

 private:
  void CentreOnScreen();
};

}  // namespace zelt::app::qt
