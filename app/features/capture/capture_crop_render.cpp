#include "app/features/capture/capture_crop_render.h"

#include <QPainter>

#include "app/core/annotation/annotation_painter.h"
#include "app/core/capture/capture_errors.h"
#include "app/core/capture/png_encoder.h"

namespace app {

QImage renderAnnotatedCrop(const CaptureImageMapping& mapping, const QList<Mark>& marks, const QRectF& selection,
                           const QImage& bitmap, const QImage& sourceImage) {
  const CapturePixelRect crop = mapping.selectionToPixelRect(selection);
  QImage output(crop.width, crop.height, QImage::Format_ARGB32_Premultiplied);
  if (output.isNull()) throw CaptureError(QStringLiteral("标注截图编码失败"));
  output.fill(Qt::transparent);
  {
    QPainter p(&output);
    p.setClipRect(QRect(0, 0, crop.width, crop.height));
    p.scale(mapping.scaleX(), mapping.scaleY());
    p.translate(-crop.x / mapping.scaleX(), -crop.y / mapping.scaleY());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(0, 0), mapping.viewSize), sourceImage,
                QRectF(QPointF(0, 0), mapping.bitmapSize));
    AnnotationPainterInputs inputs;
    inputs.marks = marks;
    inputs.paintSequenceBadges = true;
    inputs.sourceBitmap = bitmap;
    inputs.sourceImage = sourceImage;
    AnnotationPainter(std::move(inputs)).paint(p, mapping.viewSize);
  }
  return output;
}

QByteArray renderAnnotatedCropPng(const CaptureImageMapping& mapping, const QList<Mark>& marks,
                                  const QRectF& selection, const QImage& bitmap, const QImage& sourceImage) {
  const QByteArray png = encodePngFast(renderAnnotatedCrop(mapping, marks, selection, bitmap, sourceImage));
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
