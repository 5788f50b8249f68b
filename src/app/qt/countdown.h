#pragma once

#include <QTimer>

#include "app/core/control_table.h"
#include "app/qt/progress_window.h"

namespace zelt::app::qt {

// The countdown after a DL-mode download (kCountdownSeconds). The main window owns
// Timer1 and forwards its ticks to Timer1Timer; the countdown keeps no state of its
// own, it lives in the gauge.
//
// Progress 0, MaxValue 5, ForeColor red, Timer1 at 1000 ms, show, enable Timer1.
// Returns at once; the ticks run the countdown.
void StartCountdown(TfrmProgress& frmProgress, QTimer& Timer1);

// One tick: Progress + 1 (clamped by the gauge); once Progress has reached
// MaxValue, stop Timer1 and hide the window. A job that sets its own MaxValue
// while a countdown runs thereby decides when the ticks end.
void Timer1Timer(TfrmProgress& frmProgress, QTimer& Timer1);

}  // namespace zelt::app::qt
