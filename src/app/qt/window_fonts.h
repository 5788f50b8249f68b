#pragma once

#include <QFont>

namespace zelt::app {

// "MS Sans Serif" at a character height in pixels; where that face is missing, a
// similar sans-serif face at the same pixel height.
QFont FormFont(int pixelHeight, bool bold = false);

}  // namespace zelt::app
