#include "app/shared/widgets/animated_app_icon.h"

#include <algorithm>

#include "app/shared/widgets/cubic_timing.h"

namespace app {

double easeOutBack(double t) { return cubicTiming(0.175, 0.885, 0.32, 1.275, t); }
double easeOutCubic(double t) { return easeOutCubicCurve(t); }

IconMotionPose AnimatedAppIcon::pose(AppIconMotion motion, double value) {
  const double v = std::clamp(value, 0.0, 1.0);
  const double b = easeOutBack(v);
  const double c = easeOutCubic(v);
  IconMotionPose pose;
  switch (motion) {
    case AppIconMotion::none: break;
    case AppIconMotion::pulse: pose.scale = 1 + 0.12 * c; break;
    case AppIconMotion::pop: pose.scale = 1 + 0.18 * b; break;
    case AppIconMotion::tiltLeft: pose.rotation = -0.18 * c; break;
    case AppIconMotion::tiltRight: pose.rotation = 0.18 * c; break;
    case AppIconMotion::drop:
      pose.scale = 1 + 0.1 * c;
      pose.offset = QPointF(0, (1 - c) * 2);
      break;
    case AppIconMotion::close:
      pose.rotation = 0.12 * c;
      pose.scale = 1 - 0.08 * c;
      break;
  }
  return pose;
}

void AnimatedAppIcon::paint(QPainter& painter, const AppIcon& icon, AppIconMotion motion, double value,
                            const QRectF& box, double iconSize, const QColor& color) {
  const IconMotionPose p = pose(motion, value);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(box.center() + p.offset);
  painter.rotate(p.rotation * 180.0 / 3.14159265358979323846);
  painter.scale(p.scale, p.scale);
  icon.paint(painter, QRectF(-iconSize / 2, -iconSize / 2, iconSize, iconSize), color);
  painter.restore();
}

IconMotionController::IconMotionController(QObject* parent) : QObject(parent) {
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    value_ = v.toDouble();
    emit valueChanged(value_);
  });
  connect(&animation_, &QVariantAnimation::finished, this, [this] {
    if (forward_) emit forwardCompleted();
    else emit reverseCompleted();
  });
}

bool IconMotionController::isRunning() const { return animation_.state() == QAbstractAnimation::Running; }

void IconMotionController::runTo(double target, int fullDurationMs) {
  animation_.stop();
  forward_ = target > value_ || (target == 1 && value_ == 1);
  const int duration = std::max(1, qRound(std::abs(target - value_) * fullDurationMs));
  if (value_ == target) {
    // Already there: report the end so a queued reverse still follows.
    if (forward_) emit forwardCompleted();
    else emit reverseCompleted();
    return;
  }
  animation_.setStartValue(value_);
  animation_.setEndValue(target);
  animation_.setDuration(duration);
  animation_.start();
}

void IconMotionController::forward() { runTo(1, kForwardMs); }
void IconMotionController::reverse() { runTo(0, kReverseMs); }

void IconMotionController::restartForward() {
  animation_.stop();
  value_ = 0;
  emit valueChanged(value_);
  runTo(1, kForwardMs);
}

}  // namespace app
