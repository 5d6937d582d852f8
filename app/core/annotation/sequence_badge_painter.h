#pragma once

#include "app/core/annotation/mark.h"

#include <QPainter>

namespace app {

// The canvas point the badge is centred on.
QPointF sequenceBadgeCenter(const Mark& mark, const SequenceBadgeStyle& badge);
// The mark's badge, or nothing when it has none.
void paintSequenceBadge(QPainter& painter, const Mark& mark);

}  // namespace app
