#pragma once

#include <QFont>

namespace zelt::fonts {

// "MS Sans Serif" at a character height in pixels; where that face is missing, a
// similar sans-serif face at the same pixel height.
QFont DialogFont(int pixelHeight);

}  // namespace zelt::fonts
