#pragma once

#include "app/core/annotation/mark_enums.h"

#include <QPainter>
#include <QRectF>

namespace app {

// The vector decoration of a built-in template, scaled to the rectangle and faded by the
// opacity (limited to 0..1), kept off `keepClear` (the note's text). Leaves the painter as it
// found it.
void paintStickyDecoration(QPainter& painter, const QRectF& rect, StickyTemplate stickyTemplate, double opacity,
                           const QRectF& keepClear = {});

}  // namespace app
