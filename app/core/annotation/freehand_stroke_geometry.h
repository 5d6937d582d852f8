#pragma once

#include "app/core/annotation/mark.h"

#include <QPainterPath>

#include <functional>

class QPainter;
class QPointerEvent;

namespace app {

// What a pointer sample reports; pressure bounds are the device's range.
struct PointerSample {
  QPointF position;  // in the receiving surface's coordinates
  bool stylus = false;
  double pressure = 0.0;
  double pressureMinimum = 0.0;
  double pressureMaximum = 0.0;
};

// Strokes a path with the 7-on / 5-off dash pattern in the given pen.
using DashedPathDrawer = std::function<void(QPainter&, const QPainterPath&, const QPen&)>;

namespace FreehandStrokeGeometry {

MarkStrokePoint pointFromSample(const PointerSample& sample);
// The first point of the event, local to the receiver; Qt reports stylus pressure in 0..1.
MarkStrokePoint pointFromEvent(const QPointerEvent& event);
// Drops a point closer than 0.75 to the last kept one.
QList<MarkStrokePoint> appendPoint(const QList<MarkStrokePoint>& points, const MarkStrokePoint& point);
QRectF bounds(const QList<MarkStrokePoint>& points, double strokeWidth);
QList<MarkStrokePoint> transform(const QList<MarkStrokePoint>& points, const QRectF& from, const QRectF& to);
bool hitTest(const Mark& mark, QPointF point, double tolerance = 8.0);
QPainterPath outlinePath(const QList<MarkStrokePoint>& points, const MarkStyle& style, bool complete);
QPainterPath centerlinePath(const QList<MarkStrokePoint>& points);
void paint(QPainter& painter, const QList<MarkStrokePoint>& points, const MarkStyle& style,
           const DashedPathDrawer& drawDashedPath, bool complete);
double distanceToSegment(QPointF point, QPointF start, QPointF end);

}  // namespace FreehandStrokeGeometry
}  // namespace app
