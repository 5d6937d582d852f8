#include "app/shared/widgets/animated_icon_button.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/shared/widgets/accessibility.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shared/widgets/focus_ring.h"

namespace app {
namespace {

constexpr double kDragSlop = 2;  // pointer travel that turns a press into a drag

}  // namespace

AnimatedIconButton::AnimatedIconButton(AnimatedIconButtonParams params, QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_Hover);
  setAttribute(Qt::WA_TranslucentBackground);
  hoverFill_.setDuration(120);
  hoverFill_.setStartValue(0.0);
  hoverFill_.setEndValue(1.0);
  connect(&hoverFill_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  markAccessibleButton(this);
  setParams(std::move(params));
}

AnimatedIconButton::~AnimatedIconButton() = default;

void AnimatedIconButton::setParams(AnimatedIconButtonParams params) {
  params_ = std::move(params);
  setFixedSize(int(std::lround(params_.width)), int(std::lround(params_.height)));
  setToolTip(params_.tooltip);
  setAccessibleName(params_.tooltip);
  setCursor(params_.cursor);
  setFocusPolicy(params_.onPressed ? Qt::TabFocus : Qt::NoFocus);
  update();
}

QSize AnimatedIconButton::sizeHint() const {
  return {int(std::lround(params_.width)), int(std::lround(params_.height))};
}

QColor AnimatedIconButton::iconColor() const {
  if (params_.color) return *params_.color;
  const AppTheme& theme = themeOf(this);
  if (theme.colors) return QColor::fromRgba(theme.colors->icon.normal);
  if (theme.iconColor) return QColor::fromRgba(theme.iconColor);
  return QColor(255, 255, 255, 179);
}

IconMotionController& AnimatedIconButton::ensureController() {
  if (!controller_) {
    controller_ = std::make_unique<IconMotionController>();
    connect(controller_.get(), &IconMotionController::valueChanged, this, [this] { update(); });
  }
  return *controller_;
}

void AnimatedIconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double fill = hoverFill_.state() == QAbstractAnimation::Running ? hoverFill_.currentValue().toDouble()
                                                                        : (hovered_ ? 1.0 : 0.0);
  if (params_.hoverColor && fill > 0) {
    QColor color = *params_.hoverColor;
    color.setAlphaF(float(color.alphaF() * fill));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(rect()), params_.borderRadius, params_.borderRadius);
  }
  AnimatedAppIcon::paint(painter, params_.icon, params_.motion, controller_ ? controller_->value() : 0.0,
                         QRectF(rect()), params_.iconSize, iconColor());
  paintFocusRing(painter, this, QRectF(rect()), params_.borderRadius);
}

void AnimatedIconButton::enterEvent(QEnterEvent*) {
  hovered_ = true;
  hoverFill_.setDirection(QAbstractAnimation::Forward);
  if (hoverFill_.state() != QAbstractAnimation::Running) hoverFill_.start();
  ensureController().forward();
  update();
}

void AnimatedIconButton::leaveEvent(QEvent*) {
  hovered_ = false;
  hoverFill_.setDirection(QAbstractAnimation::Backward);
  if (hoverFill_.state() != QAbstractAnimation::Running) hoverFill_.start();
  if (!dragging_) ensureController().reverse();
  update();
}

void AnimatedIconButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  pressed_ = true;
  pressPos_ = event->globalPosition();
  lastDragPos_ = pressPos_;
}

void AnimatedIconButton::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  const QPointF pos = event->globalPosition();
  if (!dragging_) {
    if (!hasDragStart() || (pos - pressPos_).manhattanLength() < kDragSlop) return;
    dragging_ = true;
    ensureController().forward();
    if (params_.onDragStart) params_.onDragStart();
  }
  const QPointF delta = pos - lastDragPos_;
  lastDragPos_ = pos;
  if (params_.onDragUpdate && !delta.isNull()) params_.onDragUpdate(delta);
}

void AnimatedIconButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  if (dragging_) {
    endDrag();
    return;
  }
  if (rect().contains(event->position().toPoint())) press();
}

void AnimatedIconButton::keyPressEvent(QKeyEvent* event) {
  if (params_.onPressed && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return)) {
    press();
    return;
  }
  QWidget::keyPressEvent(event);
}

void AnimatedIconButton::press() {
  if (!params_.onPressed) return;
  ensureController().restartForward();
  auto callback = params_.onPressed;  // may delete this button
  callback();
}

void AnimatedIconButton::endDrag() {
  dragging_ = false;
  if (!hasDragEnd()) return;
  ensureController().reverse();
  if (params_.onDragEnd) params_.onDragEnd();
}

void AnimatedIconButton::hideEvent(QHideEvent* event) {
  // A drag that loses its button is cancelled, which ends it like a release.
  if (dragging_) {
    pressed_ = false;
    endDrag();
  }
  controller_.reset();
  hovered_ = false;
  QWidget::hideEvent(event);
}

bool AnimatedIconButton::event(QEvent* event) {
  if (event->type() == QEvent::UngrabMouse && dragging_) {
    pressed_ = false;
    endDrag();
  }
  return QWidget::event(event);
}

}  // namespace app
