#include "app/core/tool_windows/groups/tool_window_geometry.h"

#include <algorithm>
#include <limits>

#include "app/core/tool_windows/groups/tool_window_descriptor.h"

namespace app {
namespace {

constexpr double kMargin = 12;
constexpr double kAnchorWidth = 160;
constexpr double kAnchorHeight = 44;

// std::clamp with a lower bound that wins over an upper bound below it.
double clampLowFirst(double value, double low, double high) { return std::max(low, std::min(value, high)); }

QRectF anchored(QRectF bounds, QRectF work, bool marginAcross, bool marginDown) {
  const double w = bounds.width();
  const double h = bounds.height();
  const double aw = std::min({kAnchorWidth, w, work.width()});
  const double ah = std::min({kAnchorHeight, h, work.height()});
  const double left = marginAcross ? clampLowFirst(bounds.left(), work.left() + kMargin, work.right() - w - kMargin)
                                   : clampLowFirst(bounds.left(), work.left() - w + aw, work.right() - aw);
  const double top = marginDown ? clampLowFirst(bounds.top(), work.top() + kMargin, work.bottom() - h - kMargin)
                                : clampLowFirst(bounds.top(), work.top(), work.bottom() - ah);
  return {left, top, w, h};
}

}  // namespace

QPointF defaultToolWindowPosition(QSizeF size, QPointF workOrigin, QSizeF workSize) {
  return {workOrigin.x() + (workSize.width() - size.width()) / 2,
          workOrigin.y() + workSize.height() - size.height() - 100};
}

QSizeF fitToolWindowSizeToWorkArea(QSizeF size, QSizeF minimumSize, QSizeF workSize) {
  const double largestWidth = std::max(workSize.width() - 24, 1.0);
  const double largestHeight = std::max(workSize.height() - 24, 1.0);
  const double smallestWidth = std::min(minimumSize.width(), largestWidth);
  const double smallestHeight = std::min(minimumSize.height(), largestHeight);
  return {std::clamp(size.width(), smallestWidth, largestWidth), std::clamp(size.height(), smallestHeight, largestHeight)};
}

QRectF clampToolWindowBoundsToWorkArea(QRectF bounds, QRectF workArea) {
  const bool fitsAcross = bounds.width() + 2 * kMargin <= workArea.width();
  const bool fitsDown = bounds.height() + 2 * kMargin <= workArea.height();
  return anchored(bounds, workArea, fitsAcross, fitsDown);
}

QRectF clampToolWindowBoundsToVisibleAnchor(QRectF bounds, QRectF workArea) { return anchored(bounds, workArea, false, false); }

QPointF clampToolWindowPosition(QPointF position, QSizeF windowSize, QPointF workOrigin, QSizeF workSize) {
  const double minX = workOrigin.x() + kMargin;
  const double minY = workOrigin.y() + kMargin;
  const double maxX = std::max(minX, workOrigin.x() + workSize.width() - windowSize.width() - kMargin);
  const double maxY = std::max(minY, workOrigin.y() + workSize.height() - windowSize.height() - kMargin);
  return {std::clamp(position.x(), minX, maxX), std::clamp(position.y(), minY, maxY)};
}

QSizeF toolGroupMinimumSize(const std::vector<DesktopWindowKind>& kinds) {
  QSizeF least(kToolGroupMinimumWidth, kToolGroupMinimumHeight);
  for (DesktopWindowKind kind : kinds) least = least.expandedTo(ToolWindowDescriptor::of(kind).minimumSize);
  return least;
}

QSizeF toolGroupMaximumSize(const std::vector<DesktopWindowKind>& kinds) {
  QSizeF most(std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
  for (DesktopWindowKind kind : kinds) most = most.boundedTo(ToolWindowDescriptor::of(kind).maximumSize);
  return most;
}

QSizeF clampToolGroupSize(QSizeF size, const std::vector<DesktopWindowKind>& kinds) {
  const QSizeF least = toolGroupMinimumSize(kinds);
  const QSizeF most = toolGroupMaximumSize(kinds);
  return {std::clamp(size.width(), least.width(), std::max(least.width(), most.width())),
          std::clamp(size.height(), least.height(), std::max(least.height(), most.height()))};
}

}  // namespace app
