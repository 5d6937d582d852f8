#include "app/shared/widgets/annotation/annotation_pressable.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/shared/widgets/annotation/annotation_chrome.h"

namespace app {

AnnotationPressable::AnnotationPressable(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
  setCursor(Qt::PointingHandCursor);
}

void AnnotationPressable::tap() {
  // A copy: the tap may rebuild the panel, which gives this widget a new action or none.
  const std::function<void()> run = onTap_;
  if (run) run();
}

void AnnotationPressable::paintEvent(QPaintEvent*) {
  if (!hovered_ && !pressed_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 4, 4);
  const AnnotationChrome chrome = AnnotationChrome::of(this);
  p.fillPath(path, QColor::fromRgba(pressed_ ? chrome.pressed : chrome.hover));
}

void AnnotationPressable::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  update();
}

void AnnotationPressable::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  update();
  if (rect().contains(event->position().toPoint())) tap();
}

void AnnotationPressable::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void AnnotationPressable::leaveEvent(QEvent*) {
  hovered_ = false;
  pressed_ = false;
  update();
}

}  // namespace app
