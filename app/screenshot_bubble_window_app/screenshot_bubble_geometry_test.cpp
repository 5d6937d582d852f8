#include "app/screenshot_bubble_window_app/screenshot_bubble_geometry.h"

#include <gtest/gtest.h>

namespace app {
namespace {

const QRectF kLeftScreen(0, 0, 1920, 1040);
const QRectF kRightScreen(1920, 0, 1920, 1040);

// A collapsed normal window whose bubble image has its top-left corner at (x, y).
QRectF collapsedAt(double x, double y) { return {x - 2, y - 2, 52, 52}; }

TEST(ScreenshotBubbleGeometryTest, SurfacesAndTheImageInside) {
  EXPECT_EQ(screenshotBubbleMaximumSize(), QSizeF(294, 68));
  EXPECT_EQ(screenshotBubbleExpandedSize(4, false), QSizeF(48 + 2 + 12 + 216, 52));
  EXPECT_EQ(screenshotBubbleExpandedSize(2, true), QSizeF(64 + 2 + 12 + 152, 68));
  EXPECT_EQ(screenshotBubbleVisualBounds(QRectF(100, 200, 52, 52), false, true), QRectF(102, 202, 48, 48));
  const QRectF expanded(100, 200, 214, 52);
  EXPECT_EQ(screenshotBubbleVisualBounds(expanded, false, true), QRectF(100 + 214 - 50, 202, 48, 48));
  EXPECT_EQ(screenshotBubbleVisualBounds(expanded, false, false), QRectF(102, 202, 48, 48));
  // Collapsing with the panel on the left keeps the image still: the left edge moves right.
  const QRectF visual = screenshotBubbleVisualBounds(expanded, false, true);
  EXPECT_EQ(screenshotBubbleSurfaceBoundsForVisual(visual, false, true, QSizeF(52, 52)), QRectF(100 + 214 - 52, 200, 52, 52));
  EXPECT_EQ(screenshotBubbleInitialBounds(kLeftScreen, false), QRectF(1920 - 68, 1040 - 68, 52, 52));
}

TEST(ScreenshotBubbleGeometryTest, DockingDecisions) {
  struct Case {
    const char* name;
    QRectF window;
    std::optional<QPointF> cursor;
    QList<QRectF> areas;
    QRectF expected;
    bool expandLeft;
  };
  const double hidden = 0.8 * 48, shown = 0.2 * 48;
  const QList<QRectF> one{kLeftScreen};
  const QList<QRectF> two{kLeftScreen, kRightScreen};
  const std::vector<Case> cases = {
      {"10 px from the left edge", collapsedAt(10, 500), std::nullopt, one, collapsedAt(-hidden, 500), false},
      {"the cursor near the top counts", collapsedAt(800, 40), QPointF(824, 10), one, collapsedAt(800, -hidden), false},
      {"a corner docks both ways", collapsedAt(1920 - 48 - 5, 1040 - 48 - 5), std::nullopt, one,
       collapsedAt(1920 - shown, 1040 - shown), true},
      {"mostly past the right edge comes back", collapsedAt(1915, 500), QPointF(1960, 520), one,
       collapsedAt(1920 - shown, 500), true},
      {"far from every edge stays", collapsedAt(800, 500), std::nullopt, one, collapsedAt(800, 500), true},
      {"outer left edge of two screens", collapsedAt(10, 500), std::nullopt, two, collapsedAt(-hidden, 500), false},
      {"the shared edge never docks", collapsedAt(1920 - 48 - 10, 500), std::nullopt, two, collapsedAt(1920 - 58, 500), true},
      {"across the shared edge", collapsedAt(1920 - 24, 500), std::nullopt, two, collapsedAt(1920 - 24, 500), true},
      {"off both screens returns to the nearest outer edge", collapsedAt(900, 1200), std::nullopt, two,
       collapsedAt(900, 1040 - shown), false},
  };
  for (const Case& c : cases) {
    const ScreenshotBubbleDockLayout layout = snapScreenshotBubbleToWorkAreas(c.window, false, true, c.cursor, c.areas);
    EXPECT_TRUE(screenshotBubbleBoundsEqual(layout.bounds, c.expected)) << c.name << ": " << layout.bounds.x() << ","
                                                                        << layout.bounds.y();
    EXPECT_EQ(layout.expandLeft, c.expandLeft) << c.name;
  }
}

TEST(ScreenshotBubbleGeometryTest, ATallWindowStaysInsideVertically) {
  // Taller than the collapsed surface: the vertical position stays fully inside the area.
  const QRectF window(8, 300, 52, 120);
  const ScreenshotBubbleDockLayout layout = snapScreenshotBubbleToWorkAreas(window, false, true, QPointF(20, 5), {kLeftScreen});
  EXPECT_DOUBLE_EQ(layout.bounds.top(), 0);
  EXPECT_DOUBLE_EQ(screenshotBubbleVisualBounds(layout.bounds, false, layout.expandLeft).left(), -0.8 * 48);
}

TEST(ScreenshotBubbleGeometryTest, BoundsWithinHalfAPixelAreEqual) {
  EXPECT_TRUE(screenshotBubbleBoundsEqual(QRectF(0, 0, 52, 52), QRectF(0.4, -0.4, 52.4, 51.6)));
  EXPECT_FALSE(screenshotBubbleBoundsEqual(QRectF(0, 0, 52, 52), QRectF(0.5, 0, 52, 52)));
}

}  // namespace
}  // namespace app
