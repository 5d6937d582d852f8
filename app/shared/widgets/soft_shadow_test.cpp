#include "app/shared/widgets/soft_shadow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace app {
namespace {

// The shadow blurred whole, as it was drawn before the pieces: the reference.
QImage wholeShadow(QSize canvas, const QRectF& rect, double radius, const QColor& color, const QPointF& offset, double blur,
                   qreal dpr) {
  const double sigma = blur * 0.57735 + 0.5;
  const int margin = int(std::ceil(sigma * 3));
  QImage shadow(((rect.size() + QSizeF(2 * margin, 2 * margin)) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  shadow.fill(Qt::transparent);
  {
    QPainter p(&shadow);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(dpr, dpr);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(QPointF(margin, margin), rect.size()), radius, radius);
  }
  blurImage(shadow, sigma * dpr);
  shadow.setDevicePixelRatio(dpr);
  QImage out(canvas * dpr, QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(dpr);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.drawImage(rect.topLeft() + offset - QPointF(margin, margin), shadow);
  return out;
}

int largestDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* x = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* z = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int i = 0; i < a.width(); ++i)
      largest = std::max({largest, std::abs(qAlpha(x[i]) - qAlpha(z[i])), std::abs(qRed(x[i]) - qRed(z[i])),
                          std::abs(qGreen(x[i]) - qGreen(z[i])), std::abs(qBlue(x[i]) - qBlue(z[i]))});
  }
  return largest;
}

// A dialog's card, a wide strip, a small dot and a second screen's ratio: the pieces draw what
// the whole blur draws.
TEST(BoxShadowPainterTest, ThePiecesDrawWhatTheWholeBlurDraws) {
  struct Case {
    QRectF rect;
    double radius, blur;
    qreal dpr;
  };
  for (const Case& c : {Case{{80, 70, 560, 520}, 16, 32, 1}, Case{{40, 60, 600, 48}, 10, 24, 1},
                        Case{{30, 30, 12, 12}, 6, 8, 1}, Case{{80, 70, 420, 300}, 16, 32, 2}}) {
    SCOPED_TRACE(c.rect.width());
    const QColor color = QColor::fromRgba(0x601677FF);
    const QSize canvas(760, 720);
    QImage drawn(canvas * c.dpr, QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(c.dpr);
    drawn.fill(Qt::transparent);
    {
      QPainter p(&drawn);
      BoxShadowPainter().paint(p, c.rect, c.radius, color, QPointF(0, 8), c.blur);
    }
    EXPECT_LE(largestDifference(drawn, wholeShadow(canvas, c.rect, c.radius, color, QPointF(0, 8), c.blur, c.dpr)), 1);
  }
}

}  // namespace
}  // namespace app
