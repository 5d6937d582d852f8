#include "app/core/annotation/annotation_path_geometry.h"

#include <algorithm>

namespace app::AnnotationPathGeometry {

QList<QPointF> pointsFor(const Mark& mark) {
  const QRectF& r = mark.rect;
  const double left = r.left(), top = r.top(), right = r.x() + r.width(), bottom = r.y() + r.height();
  if (!mark.pathPoints.isEmpty()) {
    QList<QPointF> points;
    points.reserve(mark.pathPoints.size());
    for (const auto& p : mark.pathPoints) points.append({left + p.x() * r.width(), top + p.y() * r.height()});
    return points;
  }
  switch (mark.type) {
    case MarkType::arrow:
      return {{left, bottom}, {right, top}};
    case MarkType::polyline:
      return {{left, bottom},
              {left + 0.4 * r.width(), top},
              {left + 0.65 * r.width(), top + 0.65 * r.height()},
              {right, top + 0.25 * r.height()}};
    default:
      return {};
  }
}

QList<QPointF> normalize(const QList<QPointF>& points, const QRectF& r) {
  QList<QPointF> result;
  if (points.isEmpty()) return result;
  const double width = r.width() == 0.0 ? 1.0 : r.width();
  const double height = r.height() == 0.0 ? 1.0 : r.height();
  result.reserve(points.size());
  for (const auto& p : points) result.append({(p.x() - r.left()) / width, (p.y() - r.top()) / height});
  return result;
}

QRectF bounds(const QList<QPointF>& points) {
  if (points.isEmpty()) return {};
  double minX = points.first().x(), maxX = minX, minY = points.first().y(), maxY = minY;
  for (const auto& p : points) {
    minX = std::min(minX, p.x());
    maxX = std::max(maxX, p.x());
    minY = std::min(minY, p.y());
    maxY = std::max(maxY, p.y());
  }
  return QRectF(QPointF(minX - 0.5, minY - 0.5), QPointF(maxX + 0.5, maxY + 0.5));
}

}  // namespace app::AnnotationPathGeometry
