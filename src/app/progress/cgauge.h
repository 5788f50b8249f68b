#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>

namespace zelt {

// Horizontal percentage gauge: a bar in ForeColor on white with the percentage
// centred on it, drawn inverted so it reads over both parts.
//
// Values are 64-bit so a body larger than 2 GiB does not wrap. Range rules:
// - SetMaxValue(0) is ignored (a job may pass the size of an empty file);
// - SetMaxValue below MinValue and SetMinValue above MaxValue are ignored, so
//   the range never turns upside down;
// - otherwise MinValue raises Progress, MaxValue lowers it, and SetProgress
//   stores its value clamped into the range.
// The gauge asks for a repaint only when the shown percentage or the colour
// changes, so a job may set Progress after every chunk.
class TCGauge : public QWidget {
  Q_OBJECT

 public:
  explicit TCGauge(QWidget* parent = nullptr);

  std::int64_t MinValue() const { return min_value_; }
  std::int64_t MaxValue() const { return max_value_; }
  std::int64_t Progress() const { return progress_; }
  QColor ForeColor() const { return fore_color_; }

  void SetMinValue(std::int64_t value);
  void SetMaxValue(std::int64_t value);
  void SetProgress(std::int64_t value);
  void SetForeColor(const QColor& color);

  // Integer part of 100 * (Progress - MinValue) / (MaxValue - MinValue); 0 for
  // an empty range.
  int PercentDone() const;
  // The text drawn on the bar, "n%".
  QString PercentText() const;

  // How many repaints the gauge has asked for since it was built.
  int RepaintRequests() const { return repaint_requests_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Applies a new range and progress, repainting if the percentage changed.
  void Store(std::int64_t min_value, std::int64_t max_value, std::int64_t progress);
  void RequestRepaint();

  std::int64_t min_value_ = 0;
  std::int64_t max_value_ = 100;
  std::int64_t progress_ = 0;
  QColor fore_color_ = Qt::blue;
  int repaint_requests_ = 0;
};

}  // namespace zelt
