// The progress window on Linux (Qt 6 Widgets), TfrmProgress; its Win32 twin is win32/progress_window.

#include "app/qt/progress_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QVBoxLayout>

#include "app/core/centring.h"
#include "app/core/control_table.h"

namespace zelt::app::qt {

namespace {

QVBoxLayout* FillingLayout(QWidget* parent, int margin) {
  auto* layout = new QVBoxLayout(parent);
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->setSpacing(0);
  return layout;
}

}  // namespace

TfrmProgress::TfrmProgress(QWidget* owner, std::int64_t maximum, std::int64_t minimum, std::int64_t progress)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmProgress"));
  setWindowTitle(QStringLiteral("Progress"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(kProgressWidth, kProgressHeight);

  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  setAutoFillBackground(true);

  // The default face of the platform at 12 pixels; the gauge draws its text in it.
  QFont font = QApplication::font();
  font.setPixelSize(kProgressFontHeight);
  setFont(font);

  // A 2-pixel sunken border, a 1-pixel flat gap and a lowered 1-pixel inner
  // bevel: the gauge gets the 662 x 67 inside.
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  auto* inner_bevel = new QFrame(Panel1);
  inner_bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  inner_bevel->setLineWidth(1);

  ggProgress = new TCGauge(inner_bevel);
  ggProgress->setObjectName(QStringLiteral("ggProgress"));

  FillingLayout(this, 0)->addWidget(Panel1);
  FillingLayout(Panel1, 1)->addWidget(inner_bevel);
  FillingLayout(inner_bevel, 0)->addWidget(ggProgress);

  ggProgress->SetMaxValue(maximum);
  ggProgress->SetMinValue(minimum);
  ggProgress->SetProgress(progress);
}

void TfrmProgress::setVisible(bool visible) {
  if (visible && !isVisible()) CentreOnScreen();
  QWidget::setVisible(visible);
}

void TfrmProgress::CentreOnScreen() {
  const QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
  if (target == nullptr) return;
  const QRect area = target->geometry();
  const Bounds at = CentredIn({area.x(), area.y(), area.width(), area.height()}, width(), height());
  move(at.left, at.top);
}

}  // namespace zelt::app::qt
