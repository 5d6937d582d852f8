#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>

#include "app/core/capture/capture_display_topology.h"

namespace app {

// A rectangle of the grabbed bitmap in pixels, from its top-left (the virtual desktop's).
struct CapturePixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const CapturePixelRect&) const = default;
};

// Overlay units to bitmap pixels.
struct CaptureImageMapping {
  QSizeF bitmapSize;
  QSizeF viewSize;
  std::optional<CaptureSessionGeometry> geometry;  // only when the bitmap is the one it describes

  double scaleX() const { return bitmapSize.width() / viewSize.width(); }
  double scaleY() const { return bitmapSize.height() / viewSize.height(); }

  // Every pixel the selection touches, at least 1 x 1 and inside the bitmap. Throws CaptureError
  // "截图或选区尺寸无效" for empty sizes or selections, and the topology exception of the geometry.
  CapturePixelRect selectionToPixelRect(const QRectF& selection) const;

  // The mapping for an image of `imageSize` shown over `viewSize`: with the capture's geometry
  // when that describes exactly this size.
  static CaptureImageMapping forImage(QSizeF imageSize, QSizeF viewSize,
                                      const std::optional<CaptureSessionGeometry>& geometry);
};

}  // namespace app
