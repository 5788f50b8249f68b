/*
 * Measures the margins between two rectangles and subtracts such margins from a wanted outer size.
 */
#include "app/core/outer_frame.h"

#include <algorithm>

namespace zelt::app {

std::optional<FrameMargins> FrameBetween(const Bounds& outer, const Bounds& client) {
  // Outer 220 x 150 at (100, 100) and client 200 x 110 at (110, 130) give left 10, top 30, right
  // 320 - 310 = 10 and bottom 250 - 240 = 10.
  const FrameMargins frame{client.left - outer.left, client.top - outer.top,
                           (outer.left + outer.width) - (client.left + client.width),
                           (outer.top + outer.height) - (client.top + client.height)};
  if (frame.left < 0 || frame.top < 0 || frame.right < 0 || frame.bottom < 0) return std::nullopt;
  return frame;
}

bool IsFramed(const std::optional<FrameMargins>& frame) { return frame && *frame != FrameMargins{}; }

ClientSize ClientSizeForOuter(int outerWidth, int outerHeight, const std::optional<FrameMargins>& frame) {
  const FrameMargins margins = frame.value_or(FrameMargins{});
  // An outer width of 5 with side margins of 10 gives -15, raised to 1. The inner max keeps the
  // upper bound at 1 or more, as std::clamp requires.
  return {std::clamp(outerWidth - margins.left - margins.right, 1, std::max(outerWidth, 1)),
          std::clamp(outerHeight - margins.top - margins.bottom, 1, std::max(outerHeight, 1))};
}

}  // namespace zelt::app
