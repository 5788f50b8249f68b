#pragma once

#include <optional>

#include "app/core/control_table.h"

namespace zelt::app {

// The frame a window manager drew around a window's client area, one margin a side.
struct FrameMargins {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const FrameMargins&, const FrameMargins&) = default;
};

// The frame between the outer rectangle a toolkit reports and the client rectangle, in
// screen pixels. Nothing while the two make no frame: a margin below zero is what the
// toolkit reads when the window manager has taken the window into its frame window but
// not yet sized that frame (it starts 1 x 1 and grows later). All margins zero: no
// frame (yet, or a borderless window).
std::optional<FrameMargins> FrameBetween(const Bounds& outer, const Bounds& client);

// Whether the window manager has framed the window: a real frame, not all zero.
bool IsFramed(const std::optional<FrameMargins>& frame);

struct ClientSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const ClientSize&, const ClientSize&) = default;
};

// The client size that makes the outer size `outerWidth` x `outerHeight` with `frame`
// around it; without a frame the client takes the whole outer size. Never larger than
// the outer size, whatever was read.
ClientSize ClientSizeForOuter(int outerWidth, int outerHeight, const std::optional<FrameMargins>& frame);

}  // namespace zelt::app
