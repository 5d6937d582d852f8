#include "app/core/annotation/sticky_pictures.h"

#include "app/core/annotation/sticky_template_catalog.h"
#include "app/core/annotation/sticky_template_image_cache.h"

namespace app {

std::optional<QString> stickyPictureKey(const MarkStyle& style) {
  std::optional<QString> assetPath;
  if (!style.stickyImagePath) {
    if (const std::optional<StickyTemplateOption> option = stickyTemplateOptionFor(style.stickyAssetId))
      assetPath = option->assetPath;
  }
  return StickyTemplateImageCache::imageKey(assetPath, style.stickyImagePath);
}

QImage StickyPictures::pictureFor(const MarkStyle& style) const {
  const std::optional<QString> key = stickyPictureKey(style);
  return key ? pictures_.value(*key) : QImage();
}

}  // namespace app
