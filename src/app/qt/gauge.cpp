// The progress window's gauge on Linux (Qt 6 Widgets), TCGauge; win32/progress_window draws its own.

#include "app/qt/gauge.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace zelt::app::qt {

TCGauge::TCGauge(QWidget* parent) : QWidget(parent) {
  // The gauge paints every pixel itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Compares the whole percentage before and after the change. With a range of 0 to 1000, going from
// 500 to 509 stays at 50% and asks for nothing, while 510 gives 51% and a repaint.
template <typename Change>
void TCGauge::Store(Change change) {
  const int before = PercentDone();
  change(range_);
  if (PercentDone() != before) RequestRepaint();
}

void TCGauge::SetMinValue(std::int64_t value) {
  Store([value](GaugeRange& range) { range.SetMinValue(value); });
}

void TCGauge::SetMaxValue(std::int64_t value) {
  Store([value](GaugeRange& range) { range.SetMaxValue(value); });
}

void TCGauge::SetProgress(std::int64_t value) {
  Store([value](GaugeRange& range) { range.SetProgress(value); });
}

void TCGauge::SetForeColor(const QColor& color) {
  if (color == fore_color_) return;
  fore_color_ = color;
  RequestRepaint();
}

QString TCGauge::PercentText() const { return QString::number(PercentDone()) + QLatin1Char('%'); }

QSize TCGauge::sizeHint() const { return {200, fontMetrics().height() + 8}; }

void TCGauge::RequestRepaint() {
  // Counts requests, not paints: Qt may merge several update() calls into one paint event.
  ++repaint_requests_;
  update();
}

void TCGauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect whole = rect();
  // Multiplied in 64 bits before dividing, then rounded down: 33% of a width of 201 gives 6633 /
  // 100 = 66 pixels.
  const int filled_width = static_cast<int>(static_cast<qint64>(whole.width()) * PercentDone() / 100);
  const QRect filled(whole.left(), whole.top(), filled_width, whole.height());
  // Takes all the width the bar leaves, 135 pixels in that example, so the two parts meet without
  // a gap. WA_OpaquePaintEvent relies on this, as Qt clears nothing beforehand.
  const QRect empty(whole.left() + filled_width, whole.top(), whole.width() - filled_width, whole.height());

  painter.fillRect(empty, Qt::white);
  painter.fillRect(filled, fore_color_);

  // The text twice, each copy clipped to one part, in the colour of the other.
  const QString text = PercentText();
  painter.setFont(font());
  painter.setClipRect(empty);
  painter.setPen(fore_color_);
  painter.drawText(whole, Qt::AlignCenter, text);
  painter.setClipRect(filled);
  painter.setPen(Qt::white);
  painter.drawText(whole, Qt::AlignCenter, text);
}

}  // namespace zelt::app::qt
