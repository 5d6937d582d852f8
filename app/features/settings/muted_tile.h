#pragma once

#include <functional>

#include <QPainter>
#include <QRectF>

#include "app/core/foundation/theme/theme_colors.h"

namespace app {

// The settings' muted tile inside `bounds`: a rounded box filled with the muted background, what
// `inside` paints clipped to the box, and the divider's outline over both. The painter keeps the
// outline's pen.
void paintMutedTile(QPainter& painter, const QRectF& bounds, const AppColorsScheme& colors,
                    const std::function<void(QPainter&)>& inside = {});

}  // namespace app
