#include "app/features/settings/bubble_image_painter.h"

#include <QPainterPath>

#include "app/core/foundation/theme/theme_registry.h"
#include "app/features/settings/bubble_image_cache.h"
#include "app/features/settings/settings_icons.h"
#include "app/shared/widgets/artwork.h"

namespace app {

void paintBubbleImage(QPainter& painter, const QRectF& disc, const ScreenshotBubbleAppearance& appearance,
                      const QString& themeId, BubbleImageCache& images) {
  const ScreenshotBubbleAppearance pinned = appearance.pinBuiltIn(themeId);
  QPainterPath circle;
  circle.addEllipse(disc);
  painter.save();
  if (const std::optional<QString> path = pinned.selectedCustomPath()) {
    const QImage image = images.image(*path);
    if (image.isNull()) {
      painter.fillPath(circle, QColor(0x9C, 0xA3, 0xAF));
    } else {
      painter.setClipPath(circle);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(disc, image);
      painter.setClipping(false);
    }
  } else {
    const QString id = pinned.selectedId().section(QLatin1Char(':'), 1);
    const ThemeDefinition& theme = ThemeRegistry::resolve(id.isEmpty() ? std::nullopt : std::optional(id));
    if (pinned.isPetSelected()) {
      const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
      const QImage pet =
          Artwork::renderFitted(theme.artwork.bubble.asset(ScreenshotBubblePetState::sleeping), disc.size(), dpr);
      const QSizeF size = pet.deviceIndependentSize();
      painter.drawImage(QRectF(disc.center() - QPointF(size.width() / 2, size.height() / 2), size), pet);
    } else {
      painter.fillPath(circle, QColor::fromRgba(theme.chrome->accent));
      SettingsIcons::bubble().paint(painter, disc.adjusted(disc.width() / 4, disc.height() / 4, -disc.width() / 4,
                                                            -disc.height() / 4),
                                    QColor::fromRgba(theme.chrome->bubbleIcon));
    }
  }
  if (pinned.showBorder() && !pinned.isPetSelected()) {
    const ThemeArtwork& artwork = ThemeRegistry::resolve(themeId).artwork;
    const double w = artwork.bubbleBorderWidth;
    painter.setPen(QPen(QColor::fromRgba(artwork.bubbleBorderColor), w));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(disc.adjusted(w / 2, w / 2, -w / 2, -w / 2));
  }
  painter.restore();
}

}  // namespace app
