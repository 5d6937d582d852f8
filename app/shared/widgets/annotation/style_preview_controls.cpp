#include "app/shared/widgets/annotation/style_preview_controls.h"

#include "app/core/annotation/sticky_template_image_cache.h"

namespace app {

StickyTemplatePreview::StickyTemplatePreview(StickyTemplatePreviewInputs inputs, QSize size,
                                             StickyTemplateImageCache* images, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), images_(images) {
  setFixedSize(size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (images) {
    connect(images, &StickyTemplateImageCache::imageArrived, this, [this](const QString& key) {
      if (!inputs_.uploadPlaceholder && StickyTemplateImageCache::imageKey(inputs_.assetPath, inputs_.imagePath) == key)
        update();
    });
  }
}

bool StickyTemplatePreview::setInputs(StickyTemplatePreviewInputs inputs) {
  if (inputs == inputs_) return false;
  inputs_ = std::move(inputs);
  update();
  return true;
}

void StickyTemplatePreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintStickyTemplatePreview(p, QSizeF(size()), inputs_, images_);
}

}  // namespace app
