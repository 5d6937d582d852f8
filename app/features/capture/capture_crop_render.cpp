#include "app/features/capture/capture_crop_render.h"

#include "app/core/annotation/marked_picture.h"
#include "app/core/capture/capture_errors.h"
#include "app/core/capture/png_encoder.h"

namespace app {

QImage renderAnnotatedCrop(const CaptureImageMapping& mapping, const QList<Mark>& marks, const QRectF& selection,
                           const QImage& sourceImage, const StickyPictures& stickyPictures) {
  const CapturePixelRect crop = mapping.selectionToPixelRect(selection);
  MarkedPicture request;
  request.picture = sourceImage;
  request.pictureRect = QRectF(QPointF(0, 0), mapping.viewSize);
  request.canvas = mapping.viewSize;
  request.area = QRectF(crop.x / mapping.scaleX(), crop.y / mapping.scaleY(), crop.width / mapping.scaleX(),
                        crop.height / mapping.scaleY());
  request.outputSize = QSize(crop.width, crop.height);
  request.marks = marks;
  request.stickyPictures = stickyPictures;
  QImage output = paintMarkedPicture(request);
  if (output.isNull()) throw CaptureError(QStringLiteral("标注截图编码失败"));
  return output;
}

QByteArray renderAnnotatedCropPng(const CaptureImageMapping& mapping, const QList<Mark>& marks,
                                  const QRectF& selection, const QImage& sourceImage, const StickyPictures& stickyPictures) {
  const QByteArray png = encodePngFast(renderAnnotatedCrop(mapping, marks, selection, sourceImage, stickyPictures));
  if (png.isEmpty()) throw CaptureError(QStringLiteral("标注截图编码失败"));
  return png;
}

Mark markInCropPixels(const Mark& mark, const CaptureImageMapping& mapping, const CapturePixelRect& crop) {
  const double sx = mapping.scaleX();
  const double sy = mapping.scaleY();
  const auto toCrop = [&](QPointF p) { return QPointF(p.x() * sx - crop.x, p.y() * sy - crop.y); };
  const double sizeScale = (sx + sy) / 2;
  Mark out = mark;
  out.rect = QRectF(toCrop(mark.rect.topLeft()), QSizeF(mark.rect.width() * sx, mark.rect.height() * sy));
  for (MarkStrokePoint& point : out.strokePoints) point.position = toCrop(point.position);
  MarkStyle& style = out.style;
  style.strokeWidth *= sizeScale;
  style.fontSize *= sizeScale;
  style.mosaicSize *= sizeScale;
  style.blurRadius *= sizeScale;
  return out;
}

QList<Mark> marksInCropPixels(const QList<Mark>& marks, const CaptureImageMapping& mapping, const CapturePixelRect& crop) {
  QList<Mark> moved;
  moved.reserve(marks.size());
  for (const Mark& mark : marks) moved.append(markInCropPixels(mark, mapping, crop));
  return moved;
}

}  // namespace app
