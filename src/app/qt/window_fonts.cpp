#include "app/window_fonts.h"

#include "fonts/qt_dialog/dialog_fonts.h"

namespace zelt::app {

// The windows share one face: the font dialog's.
QFont FormFont(int pixelHeight, bool bold) {
  QFont font = fonts::DialogFont(pixelHeight);
  font.setBold(bold);
  return font;
}

}  // namespace zelt::app
