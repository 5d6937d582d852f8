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

}  // namespace app
