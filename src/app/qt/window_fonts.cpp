/*
 * Builds the fonts of the windows from one list of sans-serif faces, sized in pixels so that text
 * keeps its proportion to controls placed at fixed pixel positions.
 */
#include "app/qt/window_fonts.h"

#include <QStringList>

namespace zelt::app::qt {

QFont DialogFont(int pixelHeight) {
  QFont font(QStringLiteral("MS Sans Serif"));
  // Qt tries the families in this order; the style hint guides the choice if none is installed.
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Nimbus Sans"),
                    QStringLiteral("Helvetica")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelHeight);
  return font;
}

// The windows share one face: the font dialog's.
QFont FormFont(int pixelHeight, bool bold) {
  QFont font = DialogFont(pixelHeight);
  font.setBold(bold);
  return font;
}

}  // namespace zelt::app::qt
