#include "app/core/annotation/blurred_source_cache.h"

#include "app/core/annotation/gaussian_blur.h"

namespace app {

const QImage& BlurredSourceCache::blurred(const QImage& source, QSize shrunkSize, double sigmaX, double sigmaY) {
  if (source.cacheKey() != sourceKey_) {
    entries_.clear();
    sourceKey_ = source.cacheKey();
  }
  for (qsizetype i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    if (e.size == shrunkSize && e.sigmaX == sigmaX && e.sigmaY == sigmaY) {
      if (i > 0) entries_.move(i, 0);
      return entries_.front().image;
    }
  }
  const QImage shrunk = shrunkSize == source.size()
                            ? source
                            : source.scaled(shrunkSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  entries_.prepend(Entry{shrunkSize, sigmaX, sigmaY, gaussianBlurClamped(shrunk, sigmaX, sigmaY)});
  if (entries_.size() > kMaxEntries) entries_.removeLast();
  return entries_.front().image;
}

void BlurredSourceCache::clear() {
  entries_.clear();
  sourceKey_ = 0;
}

}  // namespace app
