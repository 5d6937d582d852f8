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
  if (composited_) return;
  QPainterPath path;
  path.addRoundedRect(shape, radius, radius);
  window_->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

}  // namespace app
