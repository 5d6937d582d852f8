#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace app {

// A polyline being drafted tap by tap, with the provisional next point under the hovering pointer.
class PolylineDraft {
 public:
  static constexpr double kMinStep = 2;

  // A rectangle and the points normalised to it, as a polyline mark stores them.
  struct Shape {
    QRectF rect;
    QList<QPointF> pathPoints;
  };

  bool isEmpty() const { return points_.isEmpty(); }
  const QList<QPointF>& points() const { return points_; }
  const std::optional<QPointF>& hoverPoint() const { return hover_; }

  // Appends p unless it lies closer than kMinStep to the last point; the hover point follows.
  bool add(QPointF p);
  // False when the hover point was already p.
  bool hover(QPointF p);
  // Empties the draft; true when it had points.
  bool clear();

  // The points followed by the hover point when it differs from the last one; none when empty.
  std::optional<Shape> draft() const;
  // The fixed points alone, once there are at least two.
  std::optional<Shape> finished() const;

 private:
  QList<QPointF> points_;
  std::optional<QPointF> hover_;
};

}  // namespace app
