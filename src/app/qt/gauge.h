// The progress window's gauge on Linux (Qt 6 Widgets), TCGauge; win32/progress_window draws its own.

#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>

#include "transfer/gauge_range.h"

namespace zelt::app::qt {

// Horizontal percentage gauge: a bar in ForeColor on white with the percentage
// centred on it, drawn inverted so it reads over both parts.
//
// The range rules are GaugeRange's: 64-bit values, a MaxValue of 0 ignored, and
// Progress kept within the range. The gauge asks for a repaint only when the shown percentage or the colour
// changes, so a job may set Progress after every chunk.
class TCGauge : public QWidget {
  Q_OBJECT

 public:
  explicit TCGauge(QWidget* parent = nullptr);

  std::int64_t MinValue() const { return range_.MinValue(); }
  std::int64_t MaxValue() const { return range_.MaxValue(); }
  std::int64_t Progress() const { return range_.Progress(); }
  QColor ForeColor() const { return fore_color_; }

  void SetMinValue(std::int64_t value);
  void SetMaxValue(std::int64_t value);
  void SetProgress(std::int64_t value);
  void SetForeColor(const QColor& color);

  // Integer part of 100 * (Progress - MinValue) / (MaxValue - MinValue); 0 for
  // an empty range.
  int PercentDone() const { return range_.Percent(); }
  // The text drawn on the bar, "n%".
  QString PercentText() const;

  // How many repaints the gauge has asked for since it was built.
  int RepaintRequests() const { return repaint_requests_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Applies a change to the range, repainting if the percentage changed.
  template <typename Change>
  void Store(Change change);
  void RequestRepaint();

  GaugeRange range_;
  QColor fore_color_ = Qt::blue;
  int repaint_requests_ = 0;
};

}  // namespace zelt::app::qt
