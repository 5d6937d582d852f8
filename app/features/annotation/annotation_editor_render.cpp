#include "app/features/annotation/annotation_editor_render.h"

#include <QBuffer>
#include <QImageReader>
#include "app/core/annotation/mark_codec.h"
#include "app/core/annotation/marked_picture.h"
#include "app/core/annotation/sticky_template_image_cache.h"
#include "app/core/capture/png_encoder.h"
#include "app/core/foundation/storage/app_errors.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

QImage paintAnnotatedImage(const QImage& picture, QSize size, const QList<Mark>& marks, bool paintSequenceBadges,
                           const StickyPictures& stickyPictures) {
  MarkedPicture request;
  request.picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  request.pictureRect = QRectF(QPointF(0, 0), QSizeF(picture.size()));
  request.canvas = QSizeF(size);
  request.area = QRectF(QPointF(0, 0), QSizeF(size));
  request.outputSize = size;
  request.marks = marks;
  request.badges = paintSequenceBadges;
  request.stickyPictures = stickyPictures;
  return paintMarkedPicture(request);
}

std::optional<QByteArray> renderSavedAnnotations(const HistorySaveRequest& request, const QByteArray& picture,
                                                 const QString& stickyAssetRoot) {
  if (!request.annotationsJson) return std::nullopt;
  const std::optional<Json> document = common::parseJson(request.annotationsJson->toStdString());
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

  const bool badges = !request.moduleState || common::boolOf(*request.moduleState, "sequenceEnabled").value_or(true);
  const StickyPictures stickies = StickyTemplateImageCache::readPictures(marks, stickyAssetRoot);
  const QByteArray png = encodePngFast(paintAnnotatedImage(image, image.size(), marks, badges, stickies));
  if (png.isEmpty()) throw StateError(QStringLiteral("the annotated picture could not be encoded"));
  return png;
}

}  // namespace app
