#include "app/shared/theme/tolvane_theme_circle_clipper.h"

#include <algorithm>
#include <cmath>

namespace app {
namespace {

constexpr double kX1 = 0.645, kY1 = 0.045, kX2 = 0.355, kY2 = 1.0;

double bezier(double t, double a, double b) {
  const double u = 1 - t;
  return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

double bezierSlope(double t, double a, double b) {
  const double u = 1 - t;
  return 3 * u * u * a + 6 * u * t * (b - a) + 3 * t * t * (1 - b);
}

}  // namespace

double TolvaneThemeCircleClipper::ease(double progress) {
  const double x = std::clamp(progress, 0.0, 1.0);
  if (x == 0.0 || x == 1.0) return x;
  // Solve bezier_x(t) = x: Newton steps from t = x, bisection when the slope is flat.
  double t = x;
  for (int i = 0; i < 8; ++i) {
    const double error = bezier(t, kX1, kX2) - x;
    const double slope = bezierSlope(t, kX1, kX2);
    if (std::abs(error) < 1e-9) return bezier(t, kY1, kY2);
    if (std::abs(slope) < 1e-6) break;
    t = std::clamp(t - error / slope, 0.0, 1.0);
  }
  double lo = 0, hi = 1;
  t = x;
  for (int i = 0; i < 60; ++i) {
    (bezier(t, kX1, kX2) < x ? lo : hi) = t;
    t = (lo + hi) / 2;
  }
  return bezier(t, kY1, kY2);
}

double TolvaneThemeCircleClipper::fullRadius(const QSizeF& size, const QPointF& centre) {
  const double dx = std::max(centre.x(), size.width() - centre.x());
  const double dy = std::max(centre.y(), size.height() - centre.y());
  return std::sqrt(dx * dx + dy * dy);
}

QPainterPath TolvaneThemeCircleClipper::clip(const QSizeF& size, const QPointF& centre, double progress) {
  const double r = radius(size, centre, progress);
  QPainterPath path;
  path.addEllipse(centre, r, r);
  return path;
}

}  // namespace app
