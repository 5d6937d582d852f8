#include "app/core/tool_windows/groups/tool_group_resident_size.h"

#include <algorithm>

namespace app {

double toolGroupResidentActionPanelWidthForCount(int count) {
  const int n = std::clamp(count, 1, 6);
  return 24.0 * n + 32 + 8.0 * (n - 1);
}

QSizeF toolGroupResidentActionSurfaceSizeForCount(int count, bool large) {
  const double b = large ? kResidentLargeBubbleSize : kResidentBubbleSize;
  const double s = large ? kResidentLargeBubbleSurface : kResidentBubbleSurface;
  return {b + (s - b) / 2 + kResidentPanelGap + toolGroupResidentActionPanelWidthForCount(count), s};
}

}  // namespace app
