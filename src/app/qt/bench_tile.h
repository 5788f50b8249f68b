#pragma once

#include <QWidget>

#include "app/core/bench_view.h"

namespace zelt::app::qt {

// One printer's tile on the production line: its colour and word, label and port, the
// step, a progress bar with bytes and time left, a station's counts. The last error is
// its tooltip; a tile takes the focus (Tab, a click) so the window can show it in full.
class BenchTileWidget : public QWidget {
  Q_OBJECT

 public:
  explicit BenchTileWidget(QWidget* parent = nullptr);

  void SetTile(const BenchTile& tile);
  const BenchTile& Tile() const { return tile_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void Selected();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  BenchTile tile_;
};

// The tile's background for its word.
QColor TileBackground(TileColour colour);

}  // namespace zelt::app::qt
