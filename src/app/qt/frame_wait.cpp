#include "app/qt/frame_wait.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "app/core/outer_frame.h"

namespace zelt::app::qt {
namespace {

constexpr int kPollMs = 20;
constexpr int kGiveUpMs = 3000;

Bounds BoundsOf(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

// The frame as Qt reads it now. Before the window manager publishes the frame's extents
// Qt measures the frame window itself, and openbox sizes that window only after it has
// taken the client in: read at that moment the "frame" is smaller than the client.
std::optional<FrameMargins> FrameNow(const QWidget& window) {
  return FrameBetween(BoundsOf(window.frameGeometry()), BoundsOf(window.geometry()));
}

}  // namespace

void PlaceWhenFramed(QWidget& window, const std::function<void()>& place) {
  place();
  if (IsFramed(FrameNow(window))) return;
  auto* poll = new QTimer(&window);
  auto elapsed = std::make_shared<QElapsedTimer>();
  elapsed->start();
  QObject::connect(poll, &QTimer::timeout, &window,
                   [poll, elapsed, place, target = QPointer<QWidget>(&window)] {
                     const bool framed = target && IsFramed(FrameNow(*target));
                     if (framed) place();
                     if (!target || framed || elapsed->elapsed() > kGiveUpMs) poll->deleteLater();
                   });
  poll->start(kPollMs);
}

void ResizeOuter(QWidget& window, QSize outer) {
  // A frame that is no frame yet counts as none: the window then takes the outer size
  // as its client size until PlaceWhenFramed places it again, and never grows past it.
  const ClientSize client = ClientSizeForOuter(outer.width(), outer.height(), FrameNow(window));
  window.resize(client.width, client.height);
}

}  // namespace zelt::app::qt
