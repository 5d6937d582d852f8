#include "app/core/chat/reply/draft_image_crop.h"

#include <QBuffer>

#include <stdexcept>

#include "app/core/chat/reply/reply_image_temp_files.h"

namespace app {

ToolInput writeDraftImageCrop(const QImage& image, const QRect& pixels, const QString& folder, qint64 nowMicros) {
  const QImage cropped = image.copy(pixels & image.rect());
  QByteArray png;
  QBuffer buffer(&png);
  if (cropped.isNull() || !buffer.open(QIODevice::WriteOnly) || !cropped.save(&buffer, "PNG"))
    throw std::runtime_error("the cropped image could not be encoded as PNG");
  ToolInput input;
  input.assetId = QStringLiteral("ai-crop-") + QString::number(nowMicros);
  input.kind = ToolInputKind::uploadedImage;
  input.path = writeReplyImageTempFile(folder, QStringLiteral("tolvane_ai_crop_"), png);
  input.revision = nowMicros;
  input.width = cropped.width();
  input.height = cropped.height();
  return input;
}

}  // namespace app
