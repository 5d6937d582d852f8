#include "app/shared/widgets/app_check_box.h"

#include <QPainter>
#include <QPainterPath>

#include "app/shared/widgets/focus_ring.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

AppCheckBox::AppCheckBox(QWidget* parent) : QCheckBox(parent) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

QSize AppCheckBox::sizeHint() const {
  const int label = text().isEmpty() ? 0 : kGap + fontMetrics().horizontalAdvance(text());
  return {kBox + 4 + label, std::max(kBox + 4, fontMetrics().height())};
}

void AppCheckBox::paintEvent(QPaintEvent*) {
  // Colours read at every paint, so a live change of look repaints the box at once.
  const AppColorsScheme& c = colorsOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(2.5, (height() - kBox) / 2.0 + 0.5, kBox - 1, kBox - 1);
  const bool on = isChecked();
  QColor fill = QColor::fromRgba(on ? c.brand.primary : c.bg.card);
  QColor edge = QColor::fromRgba(on ? c.brand.primary : underMouse() ? c.brand.primary : c.border.normal);
  if (!isEnabled()) {
    fill.setAlphaF(fill.alphaF() * 0.45);
    edge.setAlphaF(edge.alphaF() * 0.45);
  }
  p.setPen(QPen(edge, 1));
  p.setBrush(fill);
  p.drawRoundedRect(box, 4, 4);
  if (on) {
    QPainterPath tick;
    tick.moveTo(box.left() + 3.5, box.center().y());
    tick.lineTo(box.left() + 6.5, box.bottom() - 4);
    tick.lineTo(box.right() - 3.5, box.top() + 4.5);
    p.setPen(QPen(QColor::fromRgba(c.text.onPrimary), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
  }
  paintFocusRing(p, this, box.adjusted(-2, -2, 2, 2), 6);
  if (!text().isEmpty()) {
    p.setPen(QColor::fromRgba(c.text.body));
    p.drawText(QRectF(kBox + 4 + kGap, 0, width() - kBox - 4 - kGap, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  }
}

}  // namespace app
