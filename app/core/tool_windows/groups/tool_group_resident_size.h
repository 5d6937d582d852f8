#pragma once

#include <QSizeF>

namespace app {

// The resident bubble's sizes (logical pixels): the bubble image, its collapsed surface, and the
// surface with the action panel open beside it.
inline constexpr double kResidentBubbleSize = 48;
inline constexpr double kResidentBubbleSurface = 52;
inline constexpr double kResidentLargeBubbleSize = 64;
inline constexpr double kResidentLargeBubbleSurface = 68;
inline constexpr double kResidentPanelGap = 12;

// Width of the action panel for `count` buttons (1 to 6): 24 each, 32 of padding, 8 between.
double toolGroupResidentActionPanelWidthForCount(int count);
// A bubble surface with its action panel open; `large` chooses the 64-pixel bubble.
QSizeF toolGroupResidentActionSurfaceSizeForCount(int count, bool large);

}  // namespace app
