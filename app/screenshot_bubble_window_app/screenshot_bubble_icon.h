#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QRectF>
#include <QString>

#include "app/core/foundation/theme/theme_registry.h"
#include "app/core/tool_windows/bubble/screenshot_bubble_appearance.h"
#include "app/features/settings/bubble_image_cache.h"

namespace app {

// The bubble image for an appearance: the pet of the icon theme in a given state, the theme's
// bubble, a custom picture or the logo; everything but a pet in a circle. Falls back pet to theme
// bubble, custom picture to logo, logo to theme bubble.
class ScreenshotBubbleIcon : public QObject {
  Q_OBJECT
 public:
  // The brand mark is drawn as a vector, so its one drawing serves every size.
  static inline const QString kLogoAsset = QStringLiteral("assets/branding/tolvane-gazelle-logo-white-rounded-128.png");

  explicit ScreenshotBubbleIcon(QObject* parent = nullptr);

  void paint(QPainter& painter, const QRectF& disc, const ScreenshotBubbleAppearance& appearance, const QString& themeId,
             ScreenshotBubblePetState state);
  // Renders the logo and, for a pet, its nine states ahead of their first use.
  void warm(const ScreenshotBubbleAppearance& appearance, const QString& themeId, double size, double devicePixelRatio);

 signals:
  void changed();  // a custom picture finished loading

 private:
  const QImage& asset(const QString& path, QSizeF size, double devicePixelRatio);
  void paintThemeBubble(QPainter& painter, const QRectF& disc, const ThemeDefinition& theme);
  bool paintLogo(QPainter& painter, const QRectF& disc);

  BubbleImageCache customImages_;
  QHash<QString, QImage> rendered_;  // by asset, size and ratio
};

}  // namespace app
