#include "app/core/ai/gateway/ai_image_part_cache.h"

#include <QFileInfo>

namespace app::ai {

AiImagePart AiImagePartCache::partFor(const QString& path, const Reader& read) {
  const QFileInfo info(path);
  const Key key{info.absoluteFilePath(), info.size(), info.lastModified().toMSecsSinceEpoch()};
  {
    const std::lock_guard lock(mutex_);
    if (const auto it = parts_.find(key); it != parts_.end()) return it->second;
  }
  AiImagePart part = read(path);  // outside the lock: other files need not wait
  const std::lock_guard lock(mutex_);
  ++encodes_;
  std::erase_if(parts_, [&](const auto& entry) { return std::get<0>(entry.first) == std::get<0>(key); });
  parts_.emplace(key, part);
  return part;
}

std::size_t AiImagePartCache::encodeCount() const {
  const std::lock_guard lock(mutex_);
  return encodes_;
}

}  // namespace app::ai
