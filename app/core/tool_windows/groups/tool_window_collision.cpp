#include "app/core/tool_windows/groups/tool_window_collision.h"

#include <algorithm>
#include <cmath>

namespace app {

QRectF toolGroupHeaderRect(const QRectF& bounds) {
  return QRectF(bounds.left(), bounds.top(), bounds.width(), std::min(bounds.height(), kToolGroupHeaderHeight));
}

void addToolGroupSnapCandidate(std::vector<ToolGroupSnapResult>& candidates, const QRectF& bounds, double distance) {
  if (distance <= kToolGroupSnapDistance) candidates.push_back({distance, bounds});
}

std::optional<ToolGroupSnapResult> findToolGroupSnap(const QRectF& m, const QRectF& t) {
  const double vertical = std::max(0.0, std::min(m.bottom(), t.bottom()) - std::max(m.top(), t.top()));
  const double horizontal = std::max(0.0, std::min(m.right(), t.right()) - std::max(m.left(), t.left()));
  std::vector<ToolGroupSnapResult> candidates;
  if (vertical >= kToolGroupSnapLeastOverlap) {
    addToolGroupSnapCandidate(candidates, m.translated(t.left() - m.right(), 0), std::abs(m.right() - t.left()));
    addToolGroupSnapCandidate(candidates, m.translated(t.right() - m.left(), 0), std::abs(m.left() - t.right()));
  }
  if (horizontal >= kToolGroupSnapLeastOverlap) {
    addToolGroupSnapCandidate(candidates, m.translated(0, t.top() - m.bottom()), std::abs(m.bottom() - t.top()));
    addToolGroupSnapCandidate(candidates, m.translated(0, t.bottom() - m.top()), std::abs(m.top() - t.bottom()));
  }
  if (!candidates.empty()) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const ToolGroupSnapResult& a, const ToolGroupSnapResult& b) { return a.distance < b.distance; });
    return candidates.front();
  }
  const QRectF a = toolGroupHeaderRect(m);
  const QRectF b = toolGroupHeaderRect(t);
  if (a.right() > b.left() && b.right() > a.left() && a.bottom() > b.top() && b.bottom() > a.top())
    return ToolGroupSnapResult{0, m};
  return std::nullopt;
}

}  // namespace app
