#pragma once

#include "app/core/annotation/mark.h"

#include <QList>
#include <QPointF>

#include <functional>

namespace app {

struct StrokeOutlineOptions {
  double size = 8.0;        // nominal diameter
  double thinning = 0.5;    // how strongly pressure narrows the stroke (0 none, 1 full)
  double smoothing = 0.5;   // minimal spacing of outline points, as a fraction of size
  double streamline = 0.5;  // how far each point is pulled toward the one before it
  std::function<double(double)> easing = [](double t) { return t; };  // applied to pressure
  bool simulatePressure = true;  // derive pressure from point spacing instead of reading it
  bool capStart = true;
  bool capEnd = true;
  double taperStart = 0.0;  // length of the start taper; 0 is none
  double taperEnd = 0.0;
  std::function<double(double)> taperStartEasing = [](double t) { return t * (2 - t); };
  std::function<double(double)> taperEndEasing = [](double t) { --t; return t * t * t + 1; };
  bool complete = false;  // no more points will come: the outline reaches the last input point
};

// The closed outline polygon (drawing order) of a variable-width stroke through the points.
// Empty for no points.
QList<QPointF> strokeOutline(const QList<MarkStrokePoint>& points, const StrokeOutlineOptions& options);

}  // namespace app
