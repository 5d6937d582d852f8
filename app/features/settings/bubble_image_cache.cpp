#include "app/features/settings/bubble_image_cache.h"

#include <QImageReader>
#include <QPointer>
#include <QtConcurrent>

namespace app {

QImage BubbleImageCache::image(const QString& path) {
  if (const auto found = images_.constFind(path); found != images_.constEnd()) return *found;
  if (pending_.contains(path)) return {};
  pending_.insert(path);
  QPointer<BubbleImageCache> self(this);
  QtConcurrent::run([path] { return QImageReader(path).read(); }).then(this, [self, path](QImage decoded) {
    if (!self) return;
    self->pending_.remove(path);
    self->images_.insert(path, decoded);
    emit self->loaded(path);
  });
  return {};
}

}  // namespace app
