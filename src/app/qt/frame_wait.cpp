#include "app/qt/frame_wait.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace zelt::app::qt {
namespace {

constexpr int kPollMs = 20;
constexpr int kGiveUpMs = 3000;

bool Framed(const QWidget& window) { return window.frameGeometry().size() != window.geometry().size(); }

}  // namespace

void PlaceWhenFramed(QWidget& window, const std::function<void()>& place) {
  place();
  if (Framed(window)) return;
  auto* poll = new QTimer(&window);
  auto elapsed = std::make_shared<QElapsedTimer>();
  elapsed->start();
  QObject::connect(poll, &QTimer::timeout, &window,
                   [poll, elapsed, place, target = QPointer<QWidget>(&window)] {
                     if (target && Framed(*target)) place();
                     if (!target || Framed(*target) || elapsed->elapsed() > kGiveUpMs) poll->deleteLater();
                   });
  poll->start(kPollMs);
}

void ResizeOuter(QWidget& window, QSize outer) {
  const QSize frame = window.frameGeometry().size() - window.geometry().size();
  window.resize(outer - frame);
}

}  // namespace zelt::app::qt
