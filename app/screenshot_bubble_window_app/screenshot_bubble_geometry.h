#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace app {

// The bubble window's geometry (logical desktop pixels, pure functions). `large` selects the
// 64-pixel bubble on a 68-pixel surface instead of 48 on 52.

double screenshotBubbleImageSize(bool large);
QSizeF screenshotBubbleCollapsedSize(bool large);
// The surface with the panel for `enabledShortcuts` + 2 buttons (restore and close).
QSizeF screenshotBubbleExpandedSize(int enabledShortcuts, bool large);
// The largest window: 294 x 68.
QSizeF screenshotBubbleMaximumSize();

// Where the bubble image sits inside a window of these bounds.
QRectF screenshotBubbleVisualBounds(const QRectF& window, bool large, bool expandLeft);
// The window of `surface` size that puts the bubble image at `visual`.
QRectF screenshotBubbleSurfaceBoundsForVisual(const QRectF& visual, bool large, bool expandLeft, const QSizeF& surface);
// The first window: collapsed, 16 px from the work area's right and bottom edges.
QRectF screenshotBubbleInitialBounds(const QRectF& workArea, bool large);

struct ScreenshotBubbleDockLayout {
  QRectF bounds;
  bool expandLeft = true;
};

// Where the bubble goes after a move: docked 80 % hidden at an outer edge of the work areas
// within 16 px of it or of the cursor, brought back when it is left mostly off screen, else
// where it is. Edges that two work areas share never dock.
ScreenshotBubbleDockLayout snapScreenshotBubbleToWorkAreas(const QRectF& window, bool large, bool expandLeft,
                                                          const std::optional<QPointF>& cursor,
                                                          const QList<QRectF>& workAreas);

// Bounds equal within half a pixel on each of left, top, width and height.
bool screenshotBubbleBoundsEqual(const QRectF& a, const QRectF& b);

}  // namespace app
