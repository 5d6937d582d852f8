#pragma once

#include "app/core/annotation/mark.h"

namespace app::AnnotationPathGeometry {

// Absolute points of an arrow or polyline mark; defaults from the rectangle when it has none.
QList<QPointF> pointsFor(const Mark& mark);
QList<QPointF> normalize(const QList<QPointF>& points, const QRectF& rect);
QRectF bounds(const QList<QPointF>& points);

}  // namespace app::AnnotationPathGeometry
