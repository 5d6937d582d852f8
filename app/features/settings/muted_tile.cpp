#include "app/features/settings/muted_tile.h"

#include <QPainterPath>
#include <QPen>

namespace app {

void paintMutedTile(QPainter& painter, const QRectF& bounds, const AppColorsScheme& colors,
                    const std::function<void(QPainter&)>& inside) {
  QPainterPath box;
  box.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  painter.fillPath(box, QColor::fromRgba(colors.bg.muted));
  if (inside) {
    painter.save();
    painter.setClipPath(box);
    inside(painter);
    painter.restore();
  }
  painter.setPen(QPen(QColor::fromRgba(colors.divider.normal), 1));
  painter.drawPath(box);
}

}  // namespace app
