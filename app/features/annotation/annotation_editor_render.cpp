#include "app/features/annotation/annotation_editor_render.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include "app/core/annotation/annotation_painter.h"
#include "app/core/annotation/mark_codec.h"
#include "app/core/capture/png_encoder.h"
#include "app/core/foundation/storage/app_errors.h"

namespace app {

using common::Json;

QImage paintAnnotatedImage(const QImage& picture, QSize size, const QList<Mark>& marks, bool paintSequenceBadges,
                           StickyTemplateImageCache* stickyImages) {
  const QImage drawn = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
  if (canvas.isNull()) return canvas;
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  painter.drawImage(QPointF(0, 0), drawn);
  AnnotationPainterInputs inputs;
  inputs.marks = marks;
  inputs.paintSequenceBadges = paintSequenceBadges;
  inputs.sourceBitmap = picture.convertToFormat(QImage::Format_ARGB32);
  inputs.sourceImage = drawn;
  inputs.stickyImages = stickyImages;
  AnnotationPainter(std::move(inputs)).paint(painter, QSizeF(size));
  painter.end();
  return canvas;
}

std::optional<QByteArray> renderSavedAnnotations(const HistorySaveRequest& request, const QByteArray& picture) {
  if (!request.draft.annotationsJson) return std::nullopt;
  const std::optional<Json> document = common::parseJson(request.draft.annotationsJson->toStdString());
  if (!document) throw StateError(QStringLiteral("annotationsJson is not valid JSON"));
  QList<Mark> marks;
  try {
    marks = markList(*document);
  } catch (const MarkMapFormatError& e) {
    throw StateError(QStringLiteral("annotationsJson cannot be read: ") + QString::fromUtf8(e.what()));
  }
  if (marks.isEmpty()) return std::nullopt;

  QByteArray bytes = picture;
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer);
  reader.setAutoTransform(false);
  const QImage image = reader.read();
  if (image.isNull()) throw StateError(QStringLiteral("the saved picture cannot be decoded: ") + reader.errorString());

  bool badges = true;
  const auto numbering = request.moduleState.find("sequenceEnabled");
  if (numbering != request.moduleState.end() && numbering->is_boolean()) badges = numbering->get<bool>();
  const QByteArray png = encodePngFast(paintAnnotatedImage(image, image.size(), marks, badges));
  if (png.isEmpty()) throw StateError(QStringLiteral("the annotated picture could not be encoded"));
  return png;
}

}  // namespace app
