#include "app/shared/widgets/animated_icon_tile.h"

#include <QPainter>
#include <QTimer>

#include "app/shared/widgets/view_environment.h"

namespace app {

AnimatedIconTile::AnimatedIconTile(AppIcon icon, AppIconMotion motion, double boxSize, double iconSize,
                                   std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), motion_(motion), boxSize_(boxSize), iconSize_(iconSize), color_(color) {
  setAttribute(Qt::WA_Hover);
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(int(std::lround(boxSize_)), int(std::lround(boxSize_)));
}

AnimatedIconTile::~AnimatedIconTile() = default;

void AnimatedIconTile::setIcon(AppIcon icon) {
  icon_ = std::move(icon);
  update();
}

void AnimatedIconTile::setColor(std::optional<QColor> color) {
  color_ = color;
  update();
}

QColor AnimatedIconTile::iconColor() const {
  return color_ ? *color_ : QColor::fromRgba(colorsOf(this).icon.active);
}

QSize AnimatedIconTile::sizeHint() const { return {int(std::lround(boxSize_)), int(std::lround(boxSize_))}; }

IconMotionController& AnimatedIconTile::ensureController() {
  if (!controller_) {
    controller_ = std::make_unique<IconMotionController>();
    connect(controller_.get(), &IconMotionController::valueChanged, this, [this] { update(); });
    // A play bounces back at the end of its forward run.
    connect(controller_.get(), &IconMotionController::forwardCompleted, this, [this] { controller_->reverse(); });
  }
  return *controller_;
}

void AnimatedIconTile::play() { ensureController().restartForward(); }

void AnimatedIconTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  AnimatedAppIcon::paint(painter, icon_, motion_, controller_ ? controller_->value() : 0.0, QRectF(rect()), iconSize_,
                         iconColor());
}

void AnimatedIconTile::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (playedOnce_) return;
  playedOnce_ = true;
  // After the first frame on screen, if still shown.
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) play();
  });
}

void AnimatedIconTile::hideEvent(QHideEvent* event) {
  controller_.reset();
  QWidget::hideEvent(event);
}

void AnimatedIconTile::enterEvent(QEnterEvent*) { play(); }

void AnimatedIconTile::leaveEvent(QEvent*) { ensureController().reverse(); }

}  // namespace app
