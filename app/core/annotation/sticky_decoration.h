#pragma once

#include "app/core/annotation/mark_enums.h"

#include <QPainter>

namespace app {

// The vector decoration of a built-in template, scaled to the rectangle and faded by the
// opacity (limited to 0..1). Leaves the painter as it found it.
void paintStickyDecoration(QPainter& painter, const QRectF& rect, StickyTemplate stickyTemplate, double opacity);

}  // namespace app
