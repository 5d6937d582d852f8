#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QSizeF>

namespace app {

// The shape of the theme reveal: a circle around the centre that grows, on an ease-in-out cubic
// curve, until it reaches the farthest corner of the area.
struct TolvaneThemeCircleClipper {
  // The cubic Bezier timing curve (0.645, 0.045) (0.355, 1.0) at p, p clamped to 0..1.
  static double ease(double progress);
  static double fullRadius(const QSizeF& size, const QPointF& centre);
  static double radius(const QSizeF& size, const QPointF& centre, double progress) {
    return ease(progress) * fullRadius(size, centre);
  }
  static QPainterPath clip(const QSizeF& size, const QPointF& centre, double progress);
};

}  // namespace app
