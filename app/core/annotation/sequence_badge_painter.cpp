#include "app/core/annotation/sequence_badge_painter.h"

#include "app/core/annotation/painter_primitives.h"

#include <algorithm>

namespace app {

QPointF sequenceBadgeCenter(const Mark& mark, const SequenceBadgeStyle& badge) {
  const double s = badge.size;
  const QRectF& r = mark.rect;
  const double left = r.left(), top = r.top(), right = r.x() + r.width(), bottom = r.y() + r.height();
  const double ax = badge.normalizedAnchor.x(), ay = badge.normalizedAnchor.y();
  if (mark.type == MarkType::text && ax == 0.0 && ay == 0.0) {
    if (left >= s + 8) return {left - 8 - s / 2, top + s / 2};
    if (top >= s + 8) return {std::max(left, s / 2), top - 8 - s / 2};
    return {right + 8 + s / 2, top + s / 2};
  }
  double x = left + ax * r.width(), y = top + ay * r.height();
  auto gap = [](double a) { return a <= -0.4 || a >= 1.4 ? 16.0 : 8.0; };
  if (ax < 0) x = left - gap(ax) - s / 2;
  else if (ax > 1) x = right + gap(ax) + s / 2;
  if (ay < 0) y = top - gap(ay) - s / 2;
  else if (ay > 1) y = bottom + gap(ay) + s / 2;
  return {x, y};
}

void paintSequenceBadge(QPainter& painter, const Mark& mark) {
  if (!mark.sequenceBadge) return;
  const SequenceBadgeStyle& badge = *mark.sequenceBadge;
  const double s = badge.size;
  const QPointF c = sequenceBadgeCenter(mark, badge);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF body(c.x() - s / 2, c.y() - s / 2, s, s);
  const double radius = badge.shape == SequenceBadgeShape::circle ? s / 2 : 5.0;
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(badge.backgroundColor));
  painter.drawRoundedRect(body, radius, radius);
  const QFont font = annotationFont(painter, TextFont::system, 0.52 * s, 700);
  const QString number = QString::number(badge.number);
  const QSizeF size = measureText(number, font);
  drawWrappedText(painter, number, font, QColor::fromRgba(badge.foregroundColor),
                  c - QPointF(size.width() / 2, size.height() / 2), std::nullopt);
  painter.restore();
}

}  // namespace app
