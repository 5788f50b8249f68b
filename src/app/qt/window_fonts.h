#pragma once

#include <QFont>

namespace zelt::app::qt {

// "MS Sans Serif" at a character height in pixels; where that face is missing, a
// similar sans-serif face at the same pixel height. The weight is left to the parent.
QFont DialogFont(int pixelHeight);

// The same face with its weight set: the main window's controls.
QFont FormFont(int pixelHeight, bool bold = false);

}  // namespace zelt::app::qt
