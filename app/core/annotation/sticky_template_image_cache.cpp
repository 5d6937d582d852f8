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

QImage StickyTemplateImageCache::readPicture(const QString& assetRoot, const QString& key) {
  QImageReader reader(key.startsWith(QLatin1String("assets/")) ? QDir(assetRoot).filePath(key) : key);
  return reader.read();
}

StickyPictures StickyTemplateImageCache::readPictures(const QList<Mark>& marks, const QString& assetRoot) {
  StickyPictures pictures;
  for (const Mark& mark : marks) {
    if (mark.type != MarkType::sticky) continue;
    const std::optional<QString> key = stickyPictureKey(mark.style);
    const QImage picture = key ? readPicture(assetRoot, *key) : QImage();
    if (!picture.isNull()) pictures.insert(*key, picture);
  }
  return pictures;
}

QImage StickyTemplateImageCache::imageFor(const std::optional<QString>& assetPath,
                                          const std::optional<QString>& imagePath) {
  const auto key = imageKey(assetPath, imagePath);
  if (!key) return {};
  if (auto it = images_.constFind(*key); it != images_.constEnd()) return *it;
  if (pending_.contains(*key)) return {};
  QFuture<QImage> decoded = QtConcurrent::run(&StickyTemplateImageCache::readPicture, assetRoot_, *key);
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

QImage StickyTemplateImageCache::pictureFor(const MarkStyle& style) {
  const std::optional<QString> key = stickyPictureKey(style);
  return key ? imageFor(std::nullopt, key) : QImage();
}

StickyPictures StickyTemplateImageCache::loadedFor(const QList<Mark>& marks) {
  StickyPictures pictures;
  for (const Mark& mark : marks) {
    if (mark.type != MarkType::sticky) continue;
    const std::optional<QString> key = stickyPictureKey(mark.style);
    const QImage picture = key ? imageFor(std::nullopt, key) : QImage();
    if (!picture.isNull()) pictures.insert(*key, picture);
  }
  return pictures;
}

QFuture<StickyPictures> StickyTemplateImageCache::picturesFor(const QList<Mark>& marks) {
  QList<QFuture<QImage>> loads;
  for (const Mark& mark : marks) {
    if (mark.type != MarkType::sticky) continue;
    if (const std::optional<QString> key = stickyPictureKey(mark.style)) loads.append(loadImage(std::nullopt, key));
  }
  return QtFuture::whenAll(loads.begin(), loads.end()).then(this, [this, marks](const QList<QFuture<QImage>>&) {
    return loadedFor(marks);
  });
}

}  // namespace app
