#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <initializer_list>

namespace app {

// Building blocks of the vector glyphs drawn on a 24 x 24 grid.

// An open path through the points in order.
inline QPainterPath glyphPolyline(std::initializer_list<QPointF> points) {
  QPainterPath path;
  bool first = true;
  for (const QPointF& p : points) {
    if (first) path.moveTo(p);
    else path.lineTo(p);
    first = false;
  }
  return path;
}

inline QPainterPath glyphRoundedRect(double x, double y, double w, double h, double r) {
  QPainterPath path;
  path.addRoundedRect(QRectF(x, y, w, h), r, r);
  return path;
}

inline QPainterPath glyphCircle(double cx, double cy, double r) {
  QPainterPath path;
  path.addEllipse(QPointF(cx, cy), r, r);
  return path;
}

}  // namespace app
