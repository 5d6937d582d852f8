#include "app/core/capture/capture_image_mapping.h"

#include <algorithm>
#include <cmath>

#include "app/core/capture/capture_errors.h"

namespace app {

CapturePixelRect CaptureImageMapping::selectionToPixelRect(const QRectF& s) const {
  // QRectF keeps left/top and width/height; right() and bottom() are left + width, top + height.
  if (!(bitmapSize.width() > 0) || !(bitmapSize.height() > 0) || !(viewSize.width() > 0) ||
      !(viewSize.height() > 0) || !(s.left() < s.right()) || !(s.top() < s.bottom()))
    throw CaptureError(QStringLiteral("截图或选区尺寸无效"));
  if (geometry) geometry->validate();
  const double w = bitmapSize.width();
  const double h = bitmapSize.height();
  const double x = std::clamp(std::floor(s.left() * scaleX()), 0.0, w - 1);
  const double y = std::clamp(std::floor(s.top() * scaleY()), 0.0, h - 1);
  const double right = std::clamp(std::ceil(s.right() * scaleX()), x + 1, w);
  const double bottom = std::clamp(std::ceil(s.bottom() * scaleY()), y + 1, h);
  return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(right - x), static_cast<int>(bottom - y)};
}

CaptureImageMapping CaptureImageMapping::forImage(QSizeF imageSize, QSizeF viewSize,
                                                  const std::optional<CaptureSessionGeometry>& geometry) {
  if (geometry && geometry->bitmapSize.width() == imageSize.width() &&
      geometry->bitmapSize.height() == imageSize.height()) return {geometry->bitmapSize, viewSize, geometry};
  return {imageSize, viewSize, std::nullopt};
}

}  // namespace app
