#include "app/screenshot_bubble_window_app/screenshot_bubble_geometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/core/tool_windows/groups/tool_group_resident_size.h"

namespace app {
namespace {

enum class Edge { left, right, top, bottom };

struct Candidate {
  Edge edge;
  double distance;
};

constexpr double kEdgeReach = 16;
constexpr double kHiddenPart = 0.8;
constexpr double kVisiblePart = 0.2;
constexpr double kMinimumOverlap = 0.2;
constexpr double kAdjacent = 1;

double surfaceSide(bool large) { return large ? kResidentLargeBubbleSurface : kResidentBubbleSurface; }

bool tallerThanCollapsed(const QSizeF& size, bool large) { return size.height() > surfaceSide(large); }

double localVisualTop(const QSizeF& size, bool large) {
  const double b = screenshotBubbleImageSize(large);
  return tallerThanCollapsed(size, large) ? (surfaceSide(large) - b) / 2 : (size.height() - b) / 2;
}

// Offset of the bubble image's box inside a surface, and the box's side.
std::pair<double, double> boxOffset(const QSizeF& size, bool large, bool expandLeft) {
  const double b = screenshotBubbleImageSize(large);
  const double c = std::clamp(std::min(size.width(), size.height()), b, surfaceSide(large));
  const double d = tallerThanCollapsed(size, large) ? (size.width() - c) / 2 : expandLeft ? size.width() - c : 0;
  return {d, c};
}

double overlap(double a0, double a1, double b0, double b1) { return std::max(0.0, std::min(a1, b1) - std::max(a0, b0)); }
double verticalOverlap(const QRectF& a, const QRectF& b) { return overlap(a.top(), a.bottom(), b.top(), b.bottom()); }
double horizontalOverlap(const QRectF& a, const QRectF& b) { return overlap(a.left(), a.right(), b.left(), b.right()); }

bool containsPoint(const QRectF& r, const QPointF& p) {
  return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

double distanceToRect(const QPointF& p, const QRectF& r) {
  const double dx = p.x() < r.left() ? r.left() - p.x() : p.x() > r.right() ? p.x() - r.right() : 0;
  const double dy = p.y() < r.top() ? r.top() - p.y() : p.y() > r.bottom() ? p.y() - r.bottom() : 0;
  return dx * dx + dy * dy;
}

const QRectF& nearestArea(const QPointF& p, const QList<QRectF>& areas) {
  const QRectF* best = &areas.front();
  for (const QRectF& area : areas) {
    if (distanceToRect(p, area) < distanceToRect(p, *best)) best = &area;
  }
  return *best;
}

const QRectF& activeArea(const QPointF& p, const QList<QRectF>& areas) {
  for (const QRectF& area : areas) {
    if (containsPoint(area, p)) return area;
  }
  return nearestArea(p, areas);
}

std::vector<Edge> outerEdges(const QRectF& a, const QList<QRectF>& areas) {
  bool left = true, right = true, top = true, bottom = true;
  for (const QRectF& o : areas) {
    if (o == a) continue;
    if (std::abs(o.right() - a.left()) < kAdjacent && verticalOverlap(o, a) > 0) left = false;
    if (std::abs(o.left() - a.right()) < kAdjacent && verticalOverlap(o, a) > 0) right = false;
    if (std::abs(o.bottom() - a.top()) < kAdjacent && horizontalOverlap(o, a) > 0) top = false;
    if (std::abs(o.top() - a.bottom()) < kAdjacent && horizontalOverlap(o, a) > 0) bottom = false;
  }
  std::vector<Edge> edges;
  if (left) edges.push_back(Edge::left);
  if (right) edges.push_back(Edge::right);
  if (top) edges.push_back(Edge::top);
  if (bottom) edges.push_back(Edge::bottom);
  return edges;
}

bool visibleOverlap(const QRectF& v, const QList<QRectF>& areas, double widthPart, double heightPart) {
  return std::any_of(areas.begin(), areas.end(), [&](const QRectF& area) {
    const double w = horizontalOverlap(v, area), h = verticalOverlap(v, area);
    return w > 0 && h > 0 && w >= widthPart * v.width() && h >= heightPart * v.height();
  });
}

double dockedX(std::optional<Edge> edge, const QRectF& area, const QRectF& visual, double b) {
  if (edge == Edge::left) return area.left() - kHiddenPart * b;
  if (edge == Edge::right) return area.right() - kVisiblePart * b;
  return std::clamp(visual.left(), area.left(), std::max(area.left(), area.right() - b));
}

double dockedY(std::optional<Edge> edge, const QRectF& area, const QRectF& visual, const QSizeF& window, bool large) {
  const double b = screenshotBubbleImageSize(large);
  if (tallerThanCollapsed(window, large)) {
    const double t = localVisualTop(window, large), h = window.height();
    if (edge == Edge::top) return area.top() + t;
    if (edge == Edge::bottom) return area.bottom() - h + t;
    return std::clamp(visual.top(), area.top() + t, std::max(area.top() + t, area.bottom() - h + t));
  }
  if (edge == Edge::top) return area.top() - kHiddenPart * b;
  if (edge == Edge::bottom) return area.bottom() - kVisiblePart * b;
  return std::clamp(visual.top(), area.top(), std::max(area.top(), area.bottom() - b));
}

ScreenshotBubbleDockLayout placeAt(std::optional<Edge> x, std::optional<Edge> y, const QRectF& area, const QRectF& visual,
                                   const QRectF& window, bool large) {
  const double b = screenshotBubbleImageSize(large);
  const bool expandLeft = x == Edge::left ? false : x == Edge::right ? true : visual.center().x() > area.center().x();
  const QRectF docked(dockedX(x, area, visual, b), dockedY(y, area, visual, window.size(), large), b, b);
  return {screenshotBubbleSurfaceBoundsForVisual(docked, large, expandLeft, window.size()), expandLeft};
}

ScreenshotBubbleDockLayout recover(const QRectF& window, const QRectF& nearest, const QList<QRectF>& areas, bool large,
                                   bool expandLeft, const QRectF& visual) {
  const QPointF c = visual.center();
  std::vector<Candidate> candidates;
  for (Edge edge : outerEdges(nearest, areas)) {
    const double d = edge == Edge::left    ? std::abs(c.x() - nearest.left())
                     : edge == Edge::right ? std::abs(c.x() - nearest.right())
                     : edge == Edge::top   ? std::abs(c.y() - nearest.top())
                                           : std::abs(c.y() - nearest.bottom());
    candidates.push_back({edge, d});
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
  if (candidates.empty()) return {window, expandLeft};
  const Edge e = candidates.front().edge;
  const bool horizontal = e == Edge::left || e == Edge::right;
  return placeAt(horizontal ? std::optional(e) : std::nullopt, horizontal ? std::nullopt : std::optional(e), nearest,
                 visual, window, large);
}

}  // namespace

double screenshotBubbleImageSize(bool large) { return large ? kResidentLargeBubbleSize : kResidentBubbleSize; }

QSizeF screenshotBubbleCollapsedSize(bool large) { return {surfaceSide(large), surfaceSide(large)}; }

QSizeF screenshotBubbleExpandedSize(int enabledShortcuts, bool large) {
  return toolGroupResidentActionSurfaceSizeForCount(enabledShortcuts + 2, large);
}

QSizeF screenshotBubbleMaximumSize() {
  return screenshotBubbleCollapsedSize(false).expandedTo(toolGroupResidentActionSurfaceSizeForCount(6, true));
}

QRectF screenshotBubbleVisualBounds(const QRectF& window, bool large, bool expandLeft) {
  const double b = screenshotBubbleImageSize(large);
  const auto [d, c] = boxOffset(window.size(), large, expandLeft);
  return {window.left() + d + (c - b) / 2, window.top() + localVisualTop(window.size(), large), b, b};
}

QRectF screenshotBubbleSurfaceBoundsForVisual(const QRectF& visual, bool large, bool expandLeft, const QSizeF& surface) {
  const double b = screenshotBubbleImageSize(large);
  const auto [d, c] = boxOffset(surface, large, expandLeft);
  return {visual.left() - (d + (c - b) / 2), visual.top() - localVisualTop(surface, large), surface.width(), surface.height()};
}

QRectF screenshotBubbleInitialBounds(const QRectF& workArea, bool large) {
  const QSizeF s = screenshotBubbleCollapsedSize(large);
  return {workArea.right() - 16 - s.width(), workArea.bottom() - 16 - s.height(), s.width(), s.height()};
}

ScreenshotBubbleDockLayout snapScreenshotBubbleToWorkAreas(const QRectF& window, bool large, bool expandLeft,
                                                          const std::optional<QPointF>& cursor,
                                                          const QList<QRectF>& areas) {
  if (areas.isEmpty()) return {window, expandLeft};
  const QRectF v = screenshotBubbleVisualBounds(window, large, expandLeft);
  const QPointF p = cursor.value_or(v.center());
  const QRectF& a = activeArea(p, areas);

  std::vector<Candidate> across, upDown;
  for (Edge edge : outerEdges(a, areas)) {
    switch (edge) {
      case Edge::left:
        if (verticalOverlap(v, a) > 0) across.push_back({edge, std::min(std::abs(v.left() - a.left()), std::abs(p.x() - a.left()))});
        break;
      case Edge::right:
        if (verticalOverlap(v, a) > 0) across.push_back({edge, std::min(std::abs(a.right() - v.right()), std::abs(p.x() - a.right()))});
        break;
      case Edge::top:
        if (horizontalOverlap(v, a) > 0) upDown.push_back({edge, std::min(std::abs(v.top() - a.top()), std::abs(p.y() - a.top()))});
        break;
      case Edge::bottom:
        if (horizontalOverlap(v, a) > 0) upDown.push_back({edge, std::min(std::abs(a.bottom() - v.bottom()), std::abs(p.y() - a.bottom()))});
        break;
    }
  }
  auto first = [](std::vector<Candidate>& list) -> std::optional<Edge> {
    std::erase_if(list, [](const Candidate& c) { return c.distance > kEdgeReach; });
    std::stable_sort(list.begin(), list.end(), [](const Candidate& x, const Candidate& y) { return x.distance < y.distance; });
    return list.empty() ? std::nullopt : std::optional(list.front().edge);
  };
  const std::optional<Edge> h = first(across);
  const std::optional<Edge> e = first(upDown);
  if (h || e) return placeAt(h, e, a, v, window, large);
  if (!visibleOverlap(v, areas, kMinimumOverlap, kMinimumOverlap)) {
    if (areas.size() >= 2 && visibleOverlap(v, areas, 0, 0)) return {window, expandLeft};
    return recover(window, nearestArea(v.center(), areas), areas, large, expandLeft, v);
  }
  return {window, expandLeft};
}

bool screenshotBubbleBoundsEqual(const QRectF& a, const QRectF& b) {
  return std::abs(a.left() - b.left()) < 0.5 && std::abs(a.top() - b.top()) < 0.5 &&
         std::abs(a.width() - b.width()) < 0.5 && std::abs(a.height() - b.height()) < 0.5;
}

}  // namespace app
