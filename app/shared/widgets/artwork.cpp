#include "app/shared/widgets/artwork.h"

#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace app {

QString Artwork::resourceFor(const QString& asset) {
  if (asset.isEmpty()) return {};
  const QFileInfo info(asset);
  const QString dir = info.path();
  return QStringLiteral(":/") + (dir == QLatin1String(".") ? QString() : dir + QLatin1Char('/')) +
         info.completeBaseName() + QStringLiteral(".svg");
}

bool Artwork::exists(const QString& asset) {
  const QString resource = resourceFor(asset);
  return !resource.isEmpty() && QFileInfo::exists(resource);
}

QSize Artwork::naturalSize(const QString& asset) {
  if (!exists(asset)) return {};
  QSvgRenderer renderer(resourceFor(asset));
  return renderer.isValid() ? renderer.defaultSize() : QSize();
}

QImage Artwork::render(const QString& asset, QSize pixels) {
  if (pixels.isEmpty() || !exists(asset)) return {};
  QSvgRenderer renderer(resourceFor(asset));
  if (!renderer.isValid()) return {};
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
  return image;
}

QImage Artwork::renderFitted(const QString& asset, QSizeF logical, double devicePixelRatio) {
  const QSize natural = naturalSize(asset);
  if (natural.isEmpty()) return {};
  const QSizeF fitted = QSizeF(natural).scaled(logical, Qt::KeepAspectRatio) * devicePixelRatio;
  QImage image = render(asset, QSize(int(std::lround(fitted.width())), int(std::lround(fitted.height()))));
  image.setDevicePixelRatio(devicePixelRatio);
  return image;
}

}  // namespace app
