#pragma once

#include <QRectF>

#include <optional>
#include <vector>

namespace app {

// Snapping of a dragged tool-group window to another one (logical pixels, pure functions).

inline constexpr double kToolGroupSnapLeastOverlap = 48;  // along the touching side, inclusive
inline constexpr double kToolGroupSnapDistance = 16;      // inclusive
inline constexpr double kToolGroupHeaderHeight = 44;

// A side of a work area or window; used by the screenshot bubble's docking.
enum class ToolGroupSnapEdge { left, top, right, bottom };

struct ToolGroupSnapResult {
  double distance = 0;  // how far the moving window would travel; 0 for overlapping title strips
  QRectF bounds;        // where the moving window would stand
  bool operator==(const ToolGroupSnapResult&) const = default;
};

// The title strip: same left, top and width, at most 44 high.
QRectF toolGroupHeaderRect(const QRectF& bounds);
// Keeps the candidate only when `distance` is at most 16.
void addToolGroupSnapCandidate(std::vector<ToolGroupSnapResult>& candidates, const QRectF& bounds, double distance);
// The nearest edge-to-edge position of `moving` beside `target` (ties: left of, right of, above,
// below), else distance 0 when the title strips overlap, else none.
std::optional<ToolGroupSnapResult> findToolGroupSnap(const QRectF& moving, const QRectF& target);

}  // namespace app
