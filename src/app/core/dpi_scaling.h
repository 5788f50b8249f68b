#pragma once

#include "app/core/control_table.h"

namespace zelt::app {

// Every size in the control tables is in pixels at this resolution.
inline constexpr int kDesignDpi = 96;

// `pixels` at 96 dots per inch, at `dpi`: rounded to the nearest pixel, halves away
// from zero (as the Win32 MulDiv does), so all three windows scale alike.
int ScaledToDpi(int pixels, int dpi);
Bounds ScaledToDpi(const Bounds& bounds, int dpi);

}  // namespace zelt::app
