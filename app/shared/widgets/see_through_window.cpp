#include "app/shared/widgets/see_through_window.h"

#include <QPainterPath>
#include <QRegion>
#include <QWidget>

#include "platform/system/compositing.h"

namespace app {

SeeThroughWindow::SeeThroughWindow(QWidget* window)
    : window_(window), composited_(platform::system::compositingManagerRunning()) {
  if (composited_) window_->setAttribute(Qt::WA_TranslucentBackground);
}

void SeeThroughWindow::fitShape(const QRectF& shape, double radius) const {
  QPainterPath path;
  path.addRoundedRect(shape, radius, radius);
  fitShape(path);
}

void SeeThroughWindow::fitShape(const QPainterPath& shape) const {
  if (composited_) return;
  window_->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

bool SeeThroughContent::needsNoShape() {
  // Only the window on screen: not a parentless page before it goes into its view.
  QWidget* top = content_->window();
  if (top == content_ || !top->windowHandle()) return true;
  if (top != window_) {
    window_ = top;
    seeThrough_.emplace(top);
  }
  return seeThrough_->composited();
}

void SeeThroughContent::fitShape(const QPainterPath& shape) {
  if (needsNoShape()) return;
  seeThrough_->fitShape(shape.translated(content_->mapTo(window_, QPointF(0, 0))));
}

}  // namespace app
