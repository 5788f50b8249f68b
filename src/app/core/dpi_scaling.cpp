/*
 * Scales design pixels to a screen's resolution, a rectangle field by field.
 */
#include "app/core/dpi_scaling.h"

#include <cstdlib>

namespace zelt::app {

int ScaledToDpi(int pixels, int dpi) {
  // Widened before multiplying so that the product cannot overflow int. 11 pixels at 144 dpi are
  // 16.5 and give 17; -11 gives -17.
  const long long product = static_cast<long long>(pixels) * dpi;
  const long long rounded = (std::llabs(product) + kDesignDpi / 2) / kDesignDpi;
  return static_cast<int>(product < 0 ? -rounded : rounded);
}

Bounds ScaledToDpi(const Bounds& bounds, int dpi) {
  return {ScaledToDpi(bounds.left, dpi), ScaledToDpi(bounds.top, dpi), ScaledToDpi(bounds.width, dpi),
          ScaledToDpi(bounds.height, dpi)};
}

}  // namespace zelt::app
