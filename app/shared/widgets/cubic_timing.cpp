#include "app/shared/widgets/cubic_timing.h"

#include <algorithm>
#include <cmath>

namespace app {
namespace {

double bezier(double a, double b, double t) {
  const double u = 1 - t;
  return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

}  // namespace

double cubicTiming(double x1, double y1, double x2, double y2, double x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  // x(t) is monotonic for control x in [0, 1]: bisection converges without surprises.
  double lo = 0, hi = 1, t = x;
  for (int i = 0; i < 60; ++i) {
    const double value = bezier(x1, x2, t);
    if (std::abs(value - x) < 1e-9) break;
    if (value < x) lo = t;
    else hi = t;
    t = (lo + hi) / 2;
  }
  return bezier(y1, y2, t);
}

}  // namespace app
