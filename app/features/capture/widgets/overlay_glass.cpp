#include "app/features/capture/widgets/overlay_glass.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "app/shared/widgets/glass_backdrop.h"

namespace app {

OverlayGlass::OverlayGlass(QWidget* child, QMargins padding, double radius, QRgb fill, QRgb border, QWidget* parent)
    : QWidget(parent), child_(child), backdrop_(new GlassBackdropCache(this, kBlurSigma)), radius_(radius), fill_(fill), border_(border) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(padding + QMargins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin));
  layout->addWidget(child);
  adjustSize();
}

QSize OverlayGlass::panelSize() const {
  return sizeHint() - QSize(2 * kShadowMargin, 2 * kShadowMargin);
}

void OverlayGlass::placePanel(QPoint topLeft) {
  resize(sizeHint());
  move(topLeft - QPoint(kShadowMargin, kShadowMargin));
}

void OverlayGlass::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF panel = QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
  // Soft shadow 0x24060E1B, offset (0, 4), blur 12: rings of falling alpha.
  const QColor shadow = QColor::fromRgba(0x24060E1B);
  for (int i = 12; i >= 1; i -= 2) {
    QColor ring = shadow;
    ring.setAlphaF(shadow.alphaF() * (1.0 - i / 13.0) / 3.0);
    p.setPen(Qt::NoPen);
    p.setBrush(ring);
    p.drawRoundedRect(panel.translated(0, 4).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0), radius_ + i / 2.0,
                      radius_ + i / 2.0);
  }
  QPainterPath shape;
  shape.addRoundedRect(panel, radius_, radius_);
  backdrop_->paint(p, shape);
  p.fillPath(shape, QColor::fromRgba(fill_));
  p.setPen(QPen(QColor::fromRgba(border_), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(shape);
}

}  // namespace app
