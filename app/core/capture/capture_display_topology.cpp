#include "app/core/capture/capture_display_topology.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/core/capture/capture_errors.h"

namespace app {
namespace {

QString boundsText(qint64 left, qint64 top, qint64 width, qint64 height) {
  return QStringLiteral("(%1,%2 %3×%4)").arg(left).arg(top).arg(width).arg(height);
}

}  // namespace

QString realText(double value) {
  if (std::isfinite(value) && std::trunc(value) == value && std::abs(value) < 1e15)
    return QString::number(static_cast<qint64>(value)) + QStringLiteral(".0");
  return QString::number(value, 'g', std::numeric_limits<double>::max_digits10);
}

std::optional<qsizetype> CaptureDisplayTopology::displayIndexAt(double x, double y) const {
  std::optional<qsizetype> nearest;
  double nearestDistance = std::numeric_limits<double>::infinity();
  for (qsizetype i = 0; i < displays.size(); ++i) {
    const CaptureDisplayBounds& b = displays[i].bounds;
    // Distance to the display's pixels, 0 inside; the first display wins a tie.
    const double dx = std::max({double(b.left) - x, 0.0, x - double(b.left + b.width)});
    const double dy = std::max({double(b.top) - y, 0.0, y - double(b.top + b.height)});
    const bool inside = x >= b.left && x < b.left + b.width && y >= b.top && y < b.top + b.height;
    const double distance = inside ? -1 : std::hypot(dx, dy);
    if (distance < nearestDistance) nearestDistance = distance, nearest = i;
  }
  return nearest;
}

void CaptureDisplayTopology::validateBitmapSize(QSizeF bitmapSize) const {
  if (std::llround(bitmapSize.width()) == virtualBounds.width && std::llround(bitmapSize.height()) == virtualBounds.height)
    return;
  throw CaptureTopologyChangedException(QStringLiteral("拓扑虚拟桌面 %1×%2 与截图 %3×%4 不一致")
                                            .arg(virtualBounds.width)
                                            .arg(virtualBounds.height)
                                            .arg(realText(bitmapSize.width()), realText(bitmapSize.height())));
}

void validateVirtualDesktopCapture(qint64 left, qint64 top, qint64 width, qint64 height,
                                   const CaptureDisplayTopology& topology) {
  const CaptureDisplayBounds& v = topology.virtualBounds;
  if (left == v.left && top == v.top && width == v.width && height == v.height) return;
  throw CaptureTopologyChangedException(QStringLiteral("BitBlt 虚拟桌面 %1 与拓扑 %2 不一致")
                                            .arg(boundsText(left, top, width, height),
                                                 boundsText(v.left, v.top, v.width, v.height)));
}

}  // namespace app
