#include "app/core/account/session/avatar_image.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace app::account {

QByteArray compressAvatarForUpload(const QByteArray& imageBytes) {
  QImage image;
  if (!image.loadFromData(imageBytes) || image.isNull()) throw AvatarImageError();
  constexpr int kSide = 256;
  if (image.width() != kSide || image.height() != kSide)
    image = image.scaled(kSide, kSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // JPEG has no alpha: flatten onto white rather than black.
  if (image.hasAlphaChannel()) {
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, image);
    image = flat;
  }
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "JPEG", 88)) throw AvatarImageError();
  return jpeg;
}

}  // namespace app::account
