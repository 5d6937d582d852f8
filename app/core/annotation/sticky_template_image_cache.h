#pragma once

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <optional>

#include "app/core/annotation/mark.h"
#include "app/core/annotation/sticky_pictures.h"

namespace app {

// Decoded sticky note pictures of one window engine, keyed by image path or asset path.
// Decoding runs on the thread pool; results are stored on the owner's thread and announced
// through imageArrived so painters repaint. Failed loads are forgotten and retried later.
class StickyTemplateImageCache : public QObject {
  Q_OBJECT

 public:
  // Keys beginning with "assets/" are read below `assetRoot`; any other key is a file path.
  explicit StickyTemplateImageCache(QString assetRoot, QObject* parent = nullptr);

  static std::optional<QString> imageKey(const std::optional<QString>& assetPath,
                                         const std::optional<QString>& imagePath);

  // The decoded image, or a null image while unknown or loading (a load starts then).
  QImage imageFor(const std::optional<QString>& assetPath, const std::optional<QString>& imagePath);
  // Resolves with the image, or a null image when there is no key or it cannot be loaded.
  QFuture<QImage> loadImage(const std::optional<QString>& assetPath, const std::optional<QString>& imagePath);

  // A sticky note's picture by its style, as imageFor.
  QImage pictureFor(const MarkStyle& style);
  // The pictures of the marks' notes decoded so far (loads of the others start): what the screen
  // shows now.
  StickyPictures loadedFor(const QList<Mark>& marks);
  // Resolves, on this object's thread, once every picture of the marks' notes has been loaded or
  // has failed, with the pictures there are.
  QFuture<StickyPictures> picturesFor(const QList<Mark>& marks);

  // The pictures of the marks' notes read at once from below `assetRoot`; blocking, for a worker
  // thread that renders without a cache.
  static StickyPictures readPictures(const QList<Mark>& marks, const QString& assetRoot);

  QString assetRoot() const { return assetRoot_; }

 signals:
  void imageArrived(const QString& key);

 private:
  static QImage readPicture(const QString& assetRoot, const QString& key);

  QString assetRoot_;
  QHash<QString, QImage> images_;
  QHash<QString, QFuture<QImage>> pending_;
};

}  // namespace app
