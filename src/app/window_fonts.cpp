#include "window_fonts.h"

#include <QStringList>

namespace zelt::app {

QFont FormFont(int pixelHeight, bool bold) {
  QFont font(QStringLiteral("MS Sans Serif"));
  // Faces of similar width first; the style hint covers a system with none of them.
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                    QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  return font;
}

}  // namespace zelt::app
