#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>

namespace app {

// Gaussian-like blur (three box passes) of an image in place.
void blurImage(QImage& image, double sigma);

// Paints the blurred shadow of a rounded rectangle, as a design tool's "blur" value gives it. Away
// from its corners every row (and column) of such a shadow is alike, so a large rectangle's shadow
// is blurred at the smallest size that keeps the corners apart and grown to its size by repeating
// its middle row and column: the blur's cost does not grow with the rectangle. Keeps the last
// rendered shadow, so repainting the same rectangle costs one image draw; the last few shadows of
// all painters are kept too, so a new painter of a known rectangle blurs nothing.
class BoxShadowPainter {
 public:
  void paint(QPainter& painter, const QRectF& rect, double cornerRadius, const QColor& color, const QPointF& offset,
             double blur);

 private:
  QImage image_;
  QSizeF size_;
  double radius_ = -1, blur_ = -1, dpr_ = 0;
  QColor color_;
  double margin_ = 0;
};

}  // namespace app
