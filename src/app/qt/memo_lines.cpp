/*
 * Splits the text of a plain text box into the lines a reader sees. The text is cut at its line
 * breaks first; if the box wraps, each paragraph is then laid out again outside the box. That
 * layout uses the box's own font, text option and computed width, so it needs no earlier painting.
 */
#include "app/qt/memo_lines.h"

#include <QScrollBar>
#include <QStringList>
#include <QTextDocument>
#include <QTextLayout>

namespace zelt::app::qt {
namespace {

// The width the box lays its text out in. Computed from the box's own geometry, since
// a box that was never shown has not sized its viewport yet.
qreal TextWidth(const QPlainTextEdit& memo) {
  int width = memo.contentsRect().width();
  if (memo.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) {
    width -= memo.verticalScrollBar()->sizeHint().width();
  }
  // The margin lies on both sides: 165 pixels of contents, a 15-pixel bar and a margin of 4 leave
  // 165 - 15 - 8 = 142.
  return width - 2 * memo.document()->documentMargin();
}

void AppendWrappedPieces(const QString& paragraph, const QFont& font, const QTextOption& option, qreal width,
                         std::vector<std::string>& lines) {
  QTextLayout layout(paragraph, font);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The width must be set before the piece is read, because it decides how much text the line
    // takes. An empty paragraph still yields one line, so blank lines in the middle survive.
    line.setLineWidth(width);
    lines.push_back(paragraph.mid(line.textStart(), line.textLength()).toLocal8Bit().toStdString());
  }
  layout.endLayout();
}

}  // namespace

std::vector<std::string> MemoLines(const QPlainTextEdit& memo) {
  QStringList paragraphs = memo.toPlainText().split(QLatin1Char('\n'));
  // split() returns at least one part, so last() is valid even for an empty box, which then gives
  // no lines. Only one empty part goes: "A" followed by two breaks gives "A" and one empty line.
  if (paragraphs.last().isEmpty()) paragraphs.removeLast();

  std::vector<std::string> lines;
  const bool wraps = memo.lineWrapMode() != QPlainTextEdit::NoWrap;
  const QFont font = memo.document()->defaultFont();
  const QTextOption option = memo.document()->defaultTextOption();
  const qreal width = TextWidth(memo);
  for (const QString& paragraph : paragraphs) {
    if (wraps) {
      AppendWrappedPieces(paragraph, font, option, width, lines);
    } else {
      lines.push_back(paragraph.toLocal8Bit().toStdString());
    }
  }
  return lines;
}

}  // namespace zelt::app::qt
