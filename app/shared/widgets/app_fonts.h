#pragma once

#include <QFont>

namespace app {

// Text fonts of the views: "Inter" with the Chinese and system fallbacks, sized in pixels.
QFont appFont(double pixelSize, int weight = 400);
// Large headlines: "FunnelSans" first, then the text families.
QFont headlineFont(double pixelSize, int weight = 400);

}  // namespace app
