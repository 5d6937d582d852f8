#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace app {

enum class PictureZoomMode { fit, actual };
enum class CropDragMode { create, move, topLeft, topRight, bottomLeft, bottomRight };

// Where an image of `imageSize` pixels lies in the picture canvas, and how canvas points and crop
// rectangles (in image pixels) map between the two.
class PictureCropGeometry {
 public:
  static constexpr double kCornerGrip = 18;

  // `width` and `height` of the input (720 x 480 when missing), each within 1..4000.
  PictureCropGeometry(std::optional<double> width, std::optional<double> height, QSizeF canvas, PictureZoomMode mode,
                       double zoom);

  // 1 when any side is 0 or less, else the smaller of the two ratios.
  static double containScale(QSizeF image, QSizeF canvas);

  QSizeF imageSize() const { return image_; }
  const QRectF& imageRect() const { return imageRect_; }

  QRectF imageRectToCanvas(const QRectF& rect) const;
  // None outside the image rectangle (right and bottom edges exclusive) unless clamped into it.
  std::optional<QPointF> toImagePoint(QPointF canvasPoint, bool clampToImage = false) const;
  CropDragMode hitCropMode(QPointF canvasPoint, const std::optional<QPointF>& imagePoint,
                           const std::optional<QRectF>& cropRect) const;
  // The rectangle for a drag now at `point`, always from the rectangle the drag started with.
  QRectF updatedCropRect(QPointF point, const std::optional<QPointF>& start, const std::optional<QRectF>& base,
                         const std::optional<CropDragMode>& mode) const;
  QRectF normalizeRect(QPointF a, QPointF b) const;
  QRectF clampRect(const QRectF& rect) const;

 private:
  QSizeF image_;
  QRectF imageRect_;
};

}  // namespace app
