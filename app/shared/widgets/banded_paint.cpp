#include "app/shared/widgets/banded_paint.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <cmath>

namespace app {
namespace {

// Rows per band: an antialiased translucent stroke (a small ring) gives a dozen spans a row, so
// a band stays below the hundred spans a blend may take on this thread.
constexpr int kBandRows = 8;

bool isWholeScale(qreal scale) { return scale >= 1 && std::abs(scale - std::round(scale)) < 1e-9; }

}  // namespace

void paintInBands(QPainter& painter, const QRectF& area, const std::function<void()>& paint) {
  const QTransform toDevice = painter.deviceTransform();
  // Bands are cut on device rows; only a whole scale maps them back onto exact clip edges.
  const bool banded = toDevice.type() <= QTransform::TxScale && toDevice.m11() == toDevice.m22() &&
                      isWholeScale(toDevice.m11());
  if (!banded || area.isEmpty()) {
    paint();
    return;
  }
  const QTransform fromDevice = toDevice.inverted();
  QRegion region(toDevice.mapRect(area).toAlignedRect());
  // A widget's paint is clipped to what needs painting, which may be several rectangles: each is
  // banded on its own, so that a band's clip stays one rectangle.
  if (const QPaintEngine* engine = painter.paintEngine(); engine && !engine->systemClip().isEmpty())
    region &= engine->systemClip();
  for (const QRect& rect : region) {
    for (int top = rect.top(); top <= rect.bottom(); top += kBandRows) {
      const QRect band(rect.left(), top, rect.width(), std::min(kBandRows, rect.bottom() + 1 - top));
      painter.save();
      painter.setClipRect(fromDevice.mapRect(QRectF(band)), Qt::IntersectClip);
      paint();
      painter.restore();
    }
  }
}

}  // namespace app
