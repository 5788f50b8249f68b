#include "app/qt/bench_tile.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "app/core/bench_setup.h"

namespace zelt::app::qt {
namespace {

constexpr int kMargin = 6;

}  // namespace

QColor TileBackground(TileColour colour) {
  const TileRgb rgb = TileBackgroundRgb(colour);
  return {rgb.red, rgb.green, rgb.blue};
}

BenchTileWidget::BenchTileWidget(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BenchTileWidget::SetTile(const BenchTile& tile) {
  tile_ = tile;
  setToolTip(QString::fromStdString(tile_.error));
  setAccessibleName(QString::fromStdString(tile_.label + ": " + tile_.word));
  setAccessibleDescription(QString::fromStdString(tile_.error));
  update();
}

QSize BenchTileWidget::sizeHint() const { return {180, minimumSizeHint().height()}; }

QSize BenchTileWidget::minimumSizeHint() const {
  // Three lines of text and the bar.
  return {150, 2 * kMargin + 4 * fontMetrics().height()};
}

void BenchTileWidget::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect box = rect().adjusted(1, 1, -1, -1);
  painter.fillRect(box, TileBackground(tile_.colour));
  // The focus shows as a thick frame: the tile whose error the window shows.
  painter.setPen(
      QPen(hasFocus() ? palette().color(QPalette::Highlight) : QColor(0x90, 0x90, 0x90), hasFocus() ? 3 : 1));
  painter.drawRect(box.adjusted(0, 0, -1, -1));

  const int line = fontMetrics().height();
  const int width = box.width() - 2 * kMargin;
  int top = box.top() + kMargin;
  const auto text = [&](const std::string& value, bool bold, Qt::Alignment align, int space,
                        Qt::TextElideMode elide = Qt::ElideRight) {
    QFont font = painter.font();
    font.setBold(bold);
    painter.setFont(font);
    const QString elided = QFontMetrics(font).elidedText(QString::fromStdString(value), elide, space);
    const int left = align & Qt::AlignRight ? box.left() + kMargin + width - space : box.left() + kMargin;
    painter.setPen(Qt::black);
    painter.drawText(QRect(left, top, space, line), static_cast<int>(align | Qt::AlignVCenter), elided);
  };
  // The word and the state take what the label and the port leave.
  const int wordWidth = QFontMetrics(painter.font()).horizontalAdvance(QStringLiteral("sending")) + 8;
  text(tile_.label, true, Qt::AlignLeft, width - wordWidth);
  text(tile_.word, true, Qt::AlignRight, wordWidth);
  top += line;
  // The port takes the whole line when there is neither a step nor a state to add; a
  // device path keeps its end, the part that tells two printers apart.
  const std::string state = TileStateText(tile_);
  text(tile_.port, false, Qt::AlignLeft, state.empty() ? width : width / 2, Qt::ElideMiddle);
  if (!state.empty()) text(state, false, Qt::AlignRight, width / 2 - 4);
  top += line;

  const QRect bar(box.left() + kMargin, top + 1, width, line - 2);
  painter.fillRect(bar, Qt::white);
  painter.fillRect(QRect(bar.left(), bar.top(), static_cast<int>(bar.width() * tile_.fraction), bar.height()),
                   QColor(0x64, 0xB5, 0xF6));
  painter.setPen(QColor(0x60, 0x60, 0x60));
  painter.drawRect(bar.adjusted(0, 0, -1, -1));
  text(tile_.progress, false, Qt::AlignHCenter, width);
  top += line;
  text(!tile_.counts.empty() ? tile_.counts : tile_.error, false, Qt::AlignLeft, width);
}

void BenchTileWidget::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  emit Selected();
}

void BenchTileWidget::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QWidget::mousePressEvent(event);
}

}  // namespace zelt::app::qt
