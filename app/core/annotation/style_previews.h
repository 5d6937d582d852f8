#pragma once

#include "app/core/annotation/mark_enums.h"

#include <QImage>
#include <QPainter>
#include <QRgb>
#include <QSizeF>

#include <optional>

namespace app {

class StickyTemplateImageCache;

// The sample picture the mosaic and blur swatches run their effects on: made once, shared.
struct EffectPreviewSource {
  QImage bitmap;  // 96 x 72, RGB888
  QImage image;   // the same pixels as a drawable image
  static const EffectPreviewSource& instance();
};

// Fixed swatch sizes.
inline constexpr QSizeF kStrokePreviewSize{26, 18};
inline constexpr QSizeF kArrowPreviewSize{32, 18};
inline constexpr QSizeF kOpacityPreviewSize{16, 16};
inline constexpr QSizeF kEffectPreviewSize{24, 18};

void paintStrokePreview(QPainter& painter, QSizeF size, double width, QRgb color, bool dashed);
void paintLinePreview(QPainter& painter, QSizeF size, QRgb color, bool dashed);
void paintArrowPreview(QPainter& painter, QSizeF size, ArrowHeadStyle head, ArrowDirection direction, QRgb color);
void paintOpacityPreview(QPainter& painter, QSizeF size, QRgb color, double opacity);
void paintMosaicPreview(QPainter& painter, QSizeF size, MosaicPattern pattern);
void paintBlurPreview(QPainter& painter, QSizeF size, BlurPattern pattern);
void paintRadiusPreview(QPainter& painter, QSizeF size, double radius);
void paintStickyTemplateSwatch(QPainter& painter, QSizeF size, StickyTemplate stickyTemplate);

// The template tile: the upload placeholder, the template's own swatch, or the picture (a
// user image wins over an asset); a picture that is not loaded yet (or cannot be) shows the
// plain template on a dark ground.
struct StickyTemplatePreviewInputs {
  StickyTemplate stickyTemplate = StickyTemplate::plain;
  std::optional<QString> assetPath;
  std::optional<QString> imagePath;
  bool uploadPlaceholder = false;
  bool operator==(const StickyTemplatePreviewInputs&) const = default;
};
void paintStickyTemplatePreview(QPainter& painter, QSizeF size, const StickyTemplatePreviewInputs& inputs,
                                StickyTemplateImageCache* images);

}  // namespace app
