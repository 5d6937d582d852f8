#include "app/features/annotation/window_resize_corner.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/shared/widgets/view_environment.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace app {

WindowResizeCorner::WindowResizeCorner(platform::WindowManager* windowManager, QWidget* parent)
    : QWidget(parent), windowManager_(windowManager) {
  setObjectName(QStringLiteral("window-resize-corner"));
  setFixedSize(kSize, kSize);
  setCursor(Qt::SizeFDiagCursor);
  place();
}

void WindowResizeCorner::place() {
  if (!parentWidget()) return;
  move(parentWidget()->width() - kSize, parentWidget()->height() - kSize);
  raise();
}

void WindowResizeCorner::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  event->accept();
  if (windowManager_ && windowManager_->startResizing(Qt::BottomEdge | Qt::RightEdge)) return;
  dragging_ = true;
  pressGlobal_ = event->globalPosition().toPoint();
  pressSize_ = window()->size();
}

void WindowResizeCorner::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const QPoint delta = event->globalPosition().toPoint() - pressGlobal_;
  const QSize wanted = (pressSize_ + QSize(delta.x(), delta.y())).expandedTo(window()->minimumSize()).boundedTo(window()->maximumSize());
  window()->resize(wanted);
}

void WindowResizeCorner::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

void WindowResizeCorner::paintEvent(QPaintEvent*) {
  // Two short diagonal grip lines, faint, so the corner reads as a handle without drawing a frame.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor grip = QColor::fromRgba(colorsOf(this).text.hint);
  grip.setAlphaF(0.6f);
  p.setPen(QPen(grip, 1.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(kSize - 4, kSize - 10), QPointF(kSize - 10, kSize - 4));
  p.drawLine(QPointF(kSize - 4, kSize - 6.5), QPointF(kSize - 6.5, kSize - 4));
}

}  // namespace app
