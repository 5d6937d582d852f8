#pragma once

#include <QColor>
#include <QObject>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QVariantAnimation>

#include "app/core/foundation/values/app_icon_motion.h"
#include "app/shared/widgets/app_icon.h"

namespace app {

// The pose of an animated icon at one controller value.
struct IconMotionPose {
  double rotation = 0;  // radians, about the icon's centre
  double scale = 1;
  QPointF offset;       // logical pixels, applied after scaling and rotating
};

// Easing of the motions: ease-out-back (overshoots) and ease-out-cubic.
double easeOutBack(double t);
double easeOutCubic(double t);

struct AnimatedAppIcon {
  static IconMotionPose pose(AppIconMotion motion, double value);
  // Paints `icon` centred in `box` at `iconSize`, posed for the controller value.
  static void paint(QPainter& painter, const AppIcon& icon, AppIconMotion motion, double value, const QRectF& box,
                    double iconSize, const QColor& color);
};

// The controller of an animated icon: a value from 0 to 1 that runs forward in 220 ms and back in 180 ms.
class IconMotionController : public QObject {
  Q_OBJECT

 public:
  static constexpr int kForwardMs = 220;
  static constexpr int kReverseMs = 180;

  explicit IconMotionController(QObject* parent = nullptr);

  double value() const { return value_; }
  bool isRunning() const;
  bool isForward() const { return forward_; }
  void forward();                 // from the current value up to 1
  void reverse();                 // from the current value down to 0
  void restartForward();          // from 0 up to 1

 signals:
  void valueChanged(double value);
  void forwardCompleted();
  void reverseCompleted();

 private:
  void runTo(double target, int fullDurationMs);

  QVariantAnimation animation_;
  double value_ = 0;
  bool forward_ = true;
};

}  // namespace app
