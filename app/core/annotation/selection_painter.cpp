#include "app/core/annotation/selection_painter.h"

#include "app/core/annotation/mark.h"
#include "app/core/annotation/painter_primitives.h"

#include <QPainterPath>

#include <cmath>

namespace app {

void SelectionPainter::paint(QPainter& p, QSizeF size) const {
  QPainterPath dim;
  dim.setFillRule(Qt::OddEvenFill);
  dim.addRect(QRectF(QPointF(0, 0), size));
  if (selection_) dim.addRect(*selection_);
  p.save();
  p.fillPath(dim, QColor::fromRgba(0x59111B2D));
  p.restore();
  if (!selection_) return;

  const QRectF s = *selection_;
  const QRgb c = style_.resolvedColor(themeColor_);
  const double transparency = std::isfinite(style_.transparency) ? style_.transparency : 0.0;
  const QPen framePen(withOpacity(c, 1.0 - transparency), style_.strokeWidth);
  if (style_.lineStyle == CaptureSelectionLineStyle::dashed) {
    drawDashedRect(p, s, framePen);
  } else {
    p.save();
    p.setPen(framePen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(s);
    p.restore();
  }

  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QColor opaque = QColor::fromRgba(c);
  const QPointF handles[] = {s.topLeft(),  {s.center().x(), s.top()},    s.topRight(), {s.left(), s.center().y()},
                             {s.right(), s.center().y()}, s.bottomLeft(), {s.center().x(), s.bottom()}, s.bottomRight()};
  for (const QPointF& h : handles) {
    const QRectF square(h.x() - 4, h.y() - 4, 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(square, 2, 2);
    p.setPen(QPen(opaque, resizing_ ? 1.5 : 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(square, 2, 2);
  }
  const QPointF centre = s.center();
  p.setPen(QPen(opaque, 1.2));
  p.drawLine(centre - QPointF(5, 0), centre + QPointF(5, 0));
  p.drawLine(centre - QPointF(0, 5), centre + QPointF(0, 5));
  p.restore();
}

bool SelectionPainter::shouldRepaint(const SelectionPainter& old) const {
  const bool sameSelection = selection_.has_value() == old.selection_.has_value() &&
                             (!selection_ || sameRect(*selection_, *old.selection_));
  return !(sameSelection && style_ == old.style_ && resizing_ == old.resizing_ && themeColor_ == old.themeColor_);
}

}  // namespace app
