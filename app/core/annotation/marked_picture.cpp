#include "app/core/annotation/marked_picture.h"

#include <QPainter>

#include "app/core/annotation/annotation_painter.h"
#include "app/core/annotation/blurred_source_cache.h"

namespace app {

QImage paintMarkedPicture(const MarkedPicture& request) {
  QImage output(request.outputSize, QImage::Format_ARGB32_Premultiplied);
  if (output.isNull()) return output;
  output.fill(Qt::transparent);
  if (request.area.width() <= 0 || request.area.height() <= 0) return output;
  const QImage& picture = request.picture;
  QPainter painter(&output);
  painter.setClipRect(QRect(QPoint(0, 0), request.outputSize));
  painter.scale(request.outputSize.width() / request.area.width(), request.outputSize.height() / request.area.height());
  painter.translate(-request.area.topLeft());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(request.pictureRect, picture, QRectF(QPointF(0, 0), QSizeF(picture.size())));
  // Blurs from the blurred whole picture, as the surfaces draw them, so the pixels are theirs.
  BlurredSourceCache blurred;
  AnnotationPainterInputs inputs;
  inputs.blurredSources = &blurred;
  inputs.marks = request.marks;
  inputs.paintSequenceBadges = request.badges;
  inputs.sourceBitmap = picture;
  inputs.sourceImage = picture;
  inputs.stickyPictures = request.stickyPictures;
  AnnotationPainter(std::move(inputs)).paint(painter, request.canvas);
  return output;
}

}  // namespace app
