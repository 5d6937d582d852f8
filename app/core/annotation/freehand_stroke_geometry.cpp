#include "app/core/annotation/freehand_stroke_geometry.h"

#include "app/core/annotation/stroke_outliner.h"

#include <QPainter>
#include <QPointerEvent>

#include <algorithm>
#include <cmath>

namespace app::FreehandStrokeGeometry {

namespace {

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

}  // namespace

MarkStrokePoint pointFromSample(const PointerSample& s) {
  MarkStrokePoint point{s.position, std::nullopt};
  if (s.stylus && std::isfinite(s.pressure) && std::isfinite(s.pressureMinimum) &&
      std::isfinite(s.pressureMaximum) && s.pressureMaximum > s.pressureMinimum &&
      s.pressure >= s.pressureMinimum && s.pressure <= s.pressureMaximum) {
    point.pressure = std::clamp((s.pressure - s.pressureMinimum) / (s.pressureMaximum - s.pressureMinimum), 0.0, 1.0);
  }
  return point;
}

MarkStrokePoint pointFromEvent(const QPointerEvent& event) {
  PointerSample sample;
  if (event.pointCount() > 0) {
    const QEventPoint& p = event.points().first();
    sample.position = p.position();
    sample.pressure = p.pressure();
  }
  sample.stylus = event.pointingDevice() &&
                  event.pointingDevice()->type() == QInputDevice::DeviceType::Stylus;
  sample.pressureMinimum = 0.0;
  sample.pressureMaximum = 1.0;
  return pointFromSample(sample);
}

QList<MarkStrokePoint> appendPoint(const QList<MarkStrokePoint>& points, const MarkStrokePoint& point) {
  if (!points.isEmpty() && distance(points.last().position, point.position) < 0.75) return points;
  QList<MarkStrokePoint> result = points;
  result.append(point);
  return result;
}

QRectF bounds(const QList<MarkStrokePoint>& points, double strokeWidth) {
  if (points.isEmpty()) return {};
  double minX = points.first().position.x(), maxX = minX;
  double minY = points.first().position.y(), maxY = minY;
  for (const auto& p : points) {
    minX = std::min(minX, p.position.x());
    maxX = std::max(maxX, p.position.x());
    minY = std::min(minY, p.position.y());
    maxY = std::max(maxY, p.position.y());
  }
  const double half = strokeWidth / 2;
  return QRectF(QPointF(minX - half, minY - half), QPointF(maxX + half, maxY + half));
}

QList<MarkStrokePoint> transform(const QList<MarkStrokePoint>& points, const QRectF& from, const QRectF& to) {
  if (points.isEmpty()) return points;
  const double sx = from.width() == 0.0 ? 1.0 : to.width() / from.width();
  const double sy = from.height() == 0.0 ? 1.0 : to.height() / from.height();
  QList<MarkStrokePoint> result;
  result.reserve(points.size());
  for (const auto& p : points) {
    result.append({QPointF(to.left() + (p.position.x() - from.left()) * sx,
                           to.top() + (p.position.y() - from.top()) * sy),
                   p.pressure});
  }
  return result;
}

double distanceToSegment(QPointF p, QPointF a, QPointF b) {
  const QPointF ab = b - a;
  const double lengthSquared = QPointF::dotProduct(ab, ab);
  QPointF nearest = a;
  if (lengthSquared != 0.0) {
    const double k = std::clamp(QPointF::dotProduct(p - a, ab) / lengthSquared, 0.0, 1.0);
    nearest = a + ab * k;
  }
  return distance(p, nearest);
}

bool hitTest(const Mark& mark, QPointF point, double tolerance) {
  if (mark.type == MarkType::pen && !mark.strokePoints.isEmpty()) {
    const double t = tolerance + mark.style.strokeWidth / 2;
    const auto& pts = mark.strokePoints;
    if (pts.size() == 1) return distance(point, pts.first().position) <= t;
    for (qsizetype i = 1; i < pts.size(); ++i) {
      if (distanceToSegment(point, pts[i - 1].position, pts[i].position) <= t) return true;
    }
    return false;
  }
  const QRectF& r = mark.rect;
  const double left = r.left() - tolerance, top = r.top() - tolerance;
  const double right = r.x() + r.width() + tolerance, bottom = r.y() + r.height() + tolerance;
  return point.x() >= left && point.x() < right && point.y() >= top && point.y() < bottom;
}

QPainterPath outlinePath(const QList<MarkStrokePoint>& points, const MarkStyle& style, bool complete) {
  if (points.isEmpty()) return {};
  StrokeOutlineOptions options;
  options.size = std::max(style.strokeWidth, 1.0);
  options.thinning = 0.28;
  options.smoothing = 0.52;
  options.streamline = 0.32;
  options.simulatePressure = std::none_of(points.begin(), points.end(), [](const auto& p) { return p.pressure.has_value(); });
  options.capStart = true;
  options.capEnd = true;
  options.taperStart = 0.0;
  options.taperEnd = 0.0;
  options.complete = complete;
  const QList<QPointF> outline = strokeOutline(points, options);
  if (outline.isEmpty()) return centerlinePath(points);
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);  // a stroke that crosses itself stays filled
  path.moveTo(outline.first());
  for (qsizetype i = 1; i < outline.size(); ++i) path.lineTo(outline[i]);
  path.closeSubpath();
  return path;
}

QPainterPath centerlinePath(const QList<MarkStrokePoint>& points) {
  QPainterPath path;
  if (points.isEmpty()) return path;
  path.moveTo(points.first().position);
  for (qsizetype i = 1; i < points.size(); ++i) path.lineTo(points[i].position);
  return path;
}

void paint(QPainter& painter, const QList<MarkStrokePoint>& points, const MarkStyle& style,
           const DashedPathDrawer& drawDashedPath, bool complete) {
  if (points.isEmpty()) return;
  if (style.lineStyle == MarkLineStyle::dashed) {
    QPen pen(QColor::fromRgba(style.color), style.strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    drawDashedPath(painter, centerlinePath(points), pen);
    return;
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(style.color));
  painter.drawPath(outlinePath(points, style, complete));
  painter.restore();
}

}  // namespace app::FreehandStrokeGeometry
