#pragma once

#include "app/core/annotation/mark_enums.h"

#include <QList>
#include <QPainterPath>
#include <QPointF>

namespace app {

struct ArrowHeadShape {
  QList<QPointF> points;  // drawing order
  bool closed = false;    // closed shapes are filled, open ones stroked segment by segment
};

namespace ArrowGeometry {

// The head with its tip at `tip`, pointing away from `from`.
ArrowHeadShape head(QPointF from, ArrowHeadStyle style, QPointF tip, double size = 10.0);
QPainterPath toPath(const ArrowHeadShape& shape);

}  // namespace ArrowGeometry
}  // namespace app
