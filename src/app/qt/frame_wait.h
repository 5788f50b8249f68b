#pragma once

#include <QWidget>
#include <functional>

namespace zelt::app::qt {

// A window's outer size counts its frame, and the frame is known only once the window
// manager has framed the shown window, some time after show(). Runs `place` now and
// once more as soon as the frame is known; a window that gets no frame (offscreen,
// borderless) is left alone after a short while.
void PlaceWhenFramed(QWidget& window, const std::function<void()>& place);

// Resizes a top-level window so that its outer size, frame included, is `outer`.
void ResizeOuter(QWidget& window, QSize outer);

}  // namespace zelt::app::qt
