#include "app/qt/countdown.h"

#include <cstdint>

namespace zelt::app::qt {

void StartCountdown(TfrmProgress& frmProgress, QTimer& Timer1) {
  TCGauge& gauge = *frmProgress.ggProgress;
  gauge.SetProgress(0);
  gauge.SetMaxValue(kCountdownSeconds);
  gauge.SetForeColor(Qt::red);
  // A countdown started while one runs keeps the running timer's phase.
  if (Timer1.interval() != kCountdownTickMs) Timer1.setInterval(kCountdownTickMs);
  frmProgress.show();
  if (!Timer1.isActive()) Timer1.start();
}

void Timer1Timer(TfrmProgress& frmProgress, QTimer& Timer1) {
  TCGauge& gauge = *frmProgress.ggProgress;
  // The gauge clamps to MaxValue anyway; stopping there avoids overflow at the
  // top of the 64-bit range.
  const std::int64_t progress = gauge.Progress();
  gauge.SetProgress(progress < gauge.MaxValue() ? progress + 1 : progress);
  if (gauge.Progress() >= gauge.MaxValue()) {  // reached the end of the range
    Timer1.stop();
    frmProgress.hide();
  }
}

}  // namespace zelt::app::qt
