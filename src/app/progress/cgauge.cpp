/*
 * Keeps a range with a progress value and paints it as a percentage bar. The range and progress
 * setters reject or clamp their input first, so that Store receives min <= progress <= max, which
 * the unsigned arithmetic in PercentDone relies on. Painting reads the same fields through
 * PercentDone, so bar and text agree.
 */
#include "cgauge.h"

#include <QPainter>
#include <QPaintEvent>
#include <algorithm>

namespace zelt {

TCGauge::TCGauge(QWidget* parent) : QWidget(parent) {
  // The gauge paints every pixel itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TCGauge::SetMinValue(std::int64_t value) {
  if (value > max_value_) return;
  // With progress 10, a new minimum of 20 moves progress to 20.
  Store(value, max_value_, std::max(progress_, value));
}

void TCGauge::SetMaxValue(std::int64_t value) {
  if (value == 0 || value < min_value_) return;
  Store(min_value_, value, std::min(progress_, value));
}

void TCGauge::SetProgress(std::int64_t value) {
  Store(min_value_, max_value_, std::clamp(value, min_value_, max_value_));
}

void TCGauge::SetForeColor(const QColor& color) {
  if (color == fore_color_) return;
  fore_color_ = color;
  RequestRepaint();
}

int TCGauge::PercentDone() const {
  if (max_value_ == min_value_) return 0;
  // Differences as unsigned: with MinValue <= Progress <= MaxValue they fit even
  // when the range spans most of the 64-bit values; the product needs 128 bits.
  const auto done = static_cast<std::uint64_t>(progress_) - static_cast<std::uint64_t>(min_value_);
  const auto range = static_cast<std::uint64_t>(max_value_) - static_cast<std::uint64_t>(min_value_);
  __extension__ using Wide = unsigned __int128;
  // The division truncates: 2 of 3 gives 200 / 3 = 66, and 100 appears only once progress equals
  // the maximum.
  return static_cast<int>(Wide{done} * 100u / range);
}

QString TCGauge::PercentText() const { return QString::number(PercentDone()) + QLatin1Char('%'); }

QSize TCGauge::sizeHint() const { return {200, fontMetrics().height() + 8}; }

void TCGauge::Store(std::int64_t min_value, std::int64_t max_value, std::int64_t progress) {
  // Taken before the fields change, to compare afterwards. In a range of 0 to 1000, going from 10
  // to 19 stays at 1% and asks for no repaint.
  const int before = PercentDone();
  min_value_ = min_value;
  max_value_ = max_value;
  progress_ = progress;
  if (PercentDone() != before) RequestRepaint();
}

void TCGauge::RequestRepaint() {
  ++repaint_requests_;
  update();
}

void TCGauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect whole = rect();
  // At width 250 and 33%, 8250 / 100 gives 82 filled pixels and leaves 168. Taking the empty part
  // as the remainder leaves no gap, which an opaque widget must not have.
  const int filled_width = static_cast<int>(static_cast<qint64>(whole.width()) * PercentDone() / 100);
  const QRect filled(whole.left(), whole.top(), filled_width, whole.height());
  const QRect empty(whole.left() + filled_width, whole.top(), whole.width() - filled_width, whole.height());

  painter.fillRect(empty, Qt::white);
  painter.fillRect(filled, fore_color_);

  // The text twice, each copy clipped to one part, in the colour of the other.
  const QString text = PercentText();
  painter.setFont(font());
  painter.setClipRect(empty);
  painter.setPen(fore_color_);
  // Both copies are centred in the whole rectangle, not in their clip, so their glyphs line up at
  // the boundary.
  painter.drawText(whole, Qt::AlignCenter, text);
  painter.setClipRect(filled);
  painter.setPen(Qt::white);
  painter.drawText(whole, Qt::AlignCenter, text);
}

}  // namespace zelt
