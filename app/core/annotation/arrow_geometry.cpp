#include "app/core/annotation/arrow_geometry.h"

#include <cmath>

namespace app::ArrowGeometry {

ArrowHeadShape head(QPointF from, ArrowHeadStyle style, QPointF tip, double size) {
  const QPointF d = tip - from;
  const double length = std::hypot(d.x(), d.y());
  if (length == 0.0) return {{tip, tip}, false};
  const QPointF u = d / length;
  const QPointF n(-u.y(), u.x());
  const double w = 0.55 * size;
  const QPointF base = tip - u * size;
  const QPointF left = base + n * w;
  const QPointF right = base - n * w;
  switch (style) {
    case ArrowHeadStyle::open:
      return {{tip, left, tip, right}, false};
    case ArrowHeadStyle::filled:
      return {{tip, left, right}, true};
    case ArrowHeadStyle::barbed: {
      const QPointF notch = tip - u * w;
      return {{tip, left, notch, right, tip}, false};
    }
    case ArrowHeadStyle::diamond: {
      const QPointF middle = tip - u * (0.58 * size);
      const double t = 0.62 * size;
      return {{tip, middle + n * t, tip - u * (1.28 * size), middle - n * t}, true};
    }
  }
  return {{tip, tip}, false};
}

QPainterPath toPath(const ArrowHeadShape& shape) {
  QPainterPath path;
  if (shape.points.isEmpty()) return path;
  path.moveTo(shape.points.first());
  for (qsizetype i = 1; i < shape.points.size(); ++i) path.lineTo(shape.points[i]);
  if (shape.closed) path.closeSubpath();
  return path;
}

}  // namespace app::ArrowGeometry
