#pragma once

namespace app {

// A CSS-style cubic Bézier timing curve through (0,0), (x1,y1), (x2,y2), (1,1): y at time x.
double cubicTiming(double x1, double y1, double x2, double y2, double x);

inline double easeOutCubicCurve(double t) { return cubicTiming(0.215, 0.61, 0.355, 1.0, t); }

}  // namespace app
