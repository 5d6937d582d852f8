#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <vector>

#include "app/core/foundation/values/desktop_window_kind.h"

namespace app {

// Placement of tool windows inside a display's work area (logical pixels, pure functions).

// Centred across, the bottom edge 100 px above the work area's bottom.
QPointF defaultToolWindowPosition(QSizeF size, QPointF workOrigin, QSizeF workSize);
// Within the work area less 24 px, and at least the minimum where the work area allows.
QSizeF fitToolWindowSizeToWorkArea(QSizeF size, QSizeF minimumSize, QSizeF workSize);
// Keeps the size; a 12 px margin where the window fits, else a 160 x 44 strip stays reachable.
QRectF clampToolWindowBoundsToWorkArea(QRectF bounds, QRectF workArea);
// Keeps the size; only the 160 x 44 strip (less for smaller windows) stays reachable.
QRectF clampToolWindowBoundsToVisibleAnchor(QRectF bounds, QRectF workArea);
// A 12 px margin; a window too large sits 12 px from the left or top edge.
QPointF clampToolWindowPosition(QPointF position, QSizeF windowSize, QPointF workOrigin, QSizeF workSize);
// The component-wise largest of 550 x 380 and the kinds' minimum sizes.
QSizeF toolGroupMinimumSize(const std::vector<DesktopWindowKind>& kinds);
// The component-wise smallest of the kinds' maximum sizes; infinite for no kinds.
QSizeF toolGroupMaximumSize(const std::vector<DesktopWindowKind>& kinds);
// A group's size: at least 550 x 380, at most the smallest maximum size of its tabs' kinds.
QSizeF clampToolGroupSize(QSizeF size, const std::vector<DesktopWindowKind>& kinds);

}  // namespace app
