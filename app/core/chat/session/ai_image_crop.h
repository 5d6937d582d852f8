#pragma once

#include <QPointF>
#include <QRect>
#include <QSize>
#include <QSizeF>

namespace app {

// A crop in unit coordinates: fractions of the image's width and height, left <= right and
// top <= bottom, all within 0..1.
struct AiCropRect {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  double width() const { return right - left; }
  double height() const { return bottom - top; }
  bool operator==(const AiCropRect&) const = default;
};

// 0.16 in from every edge.
AiCropRect initialCropRect();
// A pointer position in an area as a unit point, clamped to the area.
QPointF cropUnitPosition(QPointF position, QSizeF area);
// The rectangle spanned by two unit points, whichever way the drag went, clamped to 0..1.
AiCropRect cropSpanning(QPointF anchor, QPointF point);
// Only a crop wider and taller than a hundredth of the image can be used.
bool isUsableCrop(const AiCropRect& crop);
// The selection's size in image pixels, rounded half away from zero.
QSize cropPixelSize(const AiCropRect& crop, int imageWidth, int imageHeight);
// The pixels to cut out: at least one, never outside the image.
QRect cropPixelRect(const AiCropRect& crop, int imageWidth, int imageHeight);

}  // namespace app
