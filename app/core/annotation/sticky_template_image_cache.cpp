#include "app/core/annotation/sticky_template_image_cache.h"

#include <QDir>
#include <QImageReader>
#include <QtConcurrent>

namespace app {

StickyTemplateImageCache::StickyTemplateImageCache(QString assetRoot, QObject* parent)
    : QObject(parent), assetRoot_(std::move(assetRoot)) {}

std::optional<QString> StickyTemplateImageCache::imageKey(const std::optional<QString>& assetPath,
                                                          const std::optional<QString>& imagePath) {
  const std::optional<QString>& key = imagePath ? imagePath : assetPath;
  if (!key || key->isEmpty()) return std::nullopt;
  return key;
}

QString StickyTemplateImageCache::fileFor(const QString& key) const {
  return key.startsWith(QLatin1String("assets/")) ? QDir(assetRoot_).filePath(key) : key;
}

QImage StickyTemplateImageCache::imageFor(const std::optional<QString>& assetPath,
                                          const std::optional<QString>& imagePath) {
  const auto key = imageKey(assetPath, imagePath);
  if (!key) return {};
  if (auto it = images_.constFind(*key); it != images_.constEnd()) return *it;
  if (pending_.contains(*key)) return {};
  const QString file = fileFor(*key);
  QFuture<QImage> decoded = QtConcurrent::run([file] {
    QImageReader reader(file);
    return reader.read();
  });
  // The continuation runs on this object's thread, so the maps are only touched there.
  QFuture<QImage> done = decoded.then(this, [this, k = *key](QImage image) {
    pending_.remove(k);
    if (image.isNull()) return image;
    images_.insert(k, image);
    emit imageArrived(k);
    return image;
  });
  pending_.insert(*key, done);
  return {};
}

QFuture<QImage> StickyTemplateImageCache::loadImage(const std::optional<QString>& assetPath,
                                                    const std::optional<QString>& imagePath) {
  const auto key = imageKey(assetPath, imagePath);
  if (!key) return QtFuture::makeReadyFuture(QImage());
  QImage image = imageFor(assetPath, imagePath);
  if (!image.isNull()) return QtFuture::makeReadyFuture(image);
  if (auto it = pending_.constFind(*key); it != pending_.constEnd()) return *it;
  return QtFuture::makeReadyFuture(QImage());
}

}  // namespace app
