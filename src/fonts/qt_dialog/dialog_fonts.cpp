/*
 * Builds the dialog font from sans-serif families tried in order, sized in pixels so that its
 * height does not follow the screen's DPI.
 */
#include "fonts/qt_dialog/dialog_fonts.h"

#include <QStringList>

namespace zelt::fonts {

QFont DialogFont(int pixelHeight) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Nimbus Sans"),
                    QStringLiteral("Helvetica")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelHeight);
  return font;
}

}  // namespace zelt::fonts
