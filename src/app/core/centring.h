#pragma once

#include "app/core/control_table.h"

namespace zelt::app {

// Where a window of `width` x `height` (its outer size) sits when centred in `area`
// (a screen or the whole desktop, whose origin need not be 0, 0). Every window of both
// toolkits centres itself through this.
constexpr Bounds CentredIn(const Bounds& area, int width, int height) {
  return {area.left + (area.width - width) / 2, area.top + (area.height - height) / 2, width, height};
}

}  // namespace zelt::app
