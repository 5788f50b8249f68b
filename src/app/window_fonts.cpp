#include "window_fonts.h"

#include "dialog_fonts.h"

namespace zelt::app {

// The windows share one face: the font dialog's.
QFont FormFont(int pixelHeight, bool bold) {
  QFont font = fonts::DialogFont(pixelHeight);
  font.setBold(bold);
  return font;
}

}  // namespace zelt::app
