#include "app/screenshot_bubble_window_app/screenshot_bubble_icon.h"

#include <QPainterPath>

#include "app/features/settings/settings_icons.h"
#include "app/shared/widgets/artwork.h"
#include "common/log.h"

namespace app {
namespace {

constexpr QRgb kBorderColor = 0xB8FFFFFF;
constexpr double kBorderWidth = 3;

}  // namespace

ScreenshotBubbleIcon::ScreenshotBubbleIcon(QObject* parent) : QObject(parent) {
  connect(&customImages_, &BubbleImageCache::loaded, this, &ScreenshotBubbleIcon::changed);
}

const QImage& ScreenshotBubbleIcon::asset(const QString& path, QSizeF size, double dpr) {
  const QString key = QStringLiteral("%1@%2x%3@%4").arg(path).arg(size.width()).arg(size.height()).arg(dpr);
  auto it = rendered_.find(key);
  if (it == rendered_.end()) it = rendered_.insert(key, Artwork::renderFitted(path, size, dpr));
  return *it;
}

void ScreenshotBubbleIcon::warm(const ScreenshotBubbleAppearance& appearance, const QString& themeId, double size, double dpr) {
  const QSizeF box(size, size);
  if (asset(kLogoAsset, box, dpr).isNull())
    common::debugLog("screenshot-bubble", QStringLiteral("preload failed (") + kLogoAsset + QStringLiteral("): no such image"));
  if (!appearance.isPetSelected()) return;
  const ThemeDefinition& theme = ThemeRegistry::resolve(appearance.iconThemeId(themeId));
  for (const QString& path : theme.artwork.bubble.paths) {
    if (asset(path, box, dpr).isNull())
      common::debugLog("screenshot-bubble", QStringLiteral("preload failed (") + path + QStringLiteral("): no such image"));
  }
}

void ScreenshotBubbleIcon::paintThemeBubble(QPainter& painter, const QRectF& disc, const ThemeDefinition& theme) {
  const ThemeControls controls = theme.controls(true, false);
  const PrimaryGradient stops = controls.primaryGradient(std::initializer_list<InteractionState>{});
  QLinearGradient gradient(disc.topLeft(), disc.topRight());
  gradient.setColorAt(0, QColor::fromRgba(stops.start));
  gradient.setColorAt(1, QColor::fromRgba(stops.end));
  QPainterPath circle;
  circle.addEllipse(disc);
  painter.fillPath(circle, gradient);
  const double glyph = disc.width() * 0.46;
  const QRectF box(disc.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph));
  SettingsIcons::bubble().paint(painter, box, QColor::fromRgba(controls.knob));
}

bool ScreenshotBubbleIcon::paintLogo(QPainter& painter, const QRectF& disc) {
  const double margin = disc.width() * 0.02;
  const QRectF inner = disc.adjusted(margin, margin, -margin, -margin);
  const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QImage& logo = asset(kLogoAsset, inner.size(), dpr);
  if (logo.isNull()) {
    common::debugLog("screenshot-bubble", QStringLiteral("logo image failed: no drawing for ") + kLogoAsset);
    return false;
  }
  QPainterPath circle;
  circle.addEllipse(disc);
  painter.fillPath(circle, Qt::white);
  const QSizeF size = logo.deviceIndependentSize();
  painter.drawImage(QRectF(inner.center() - QPointF(size.width() / 2, size.height() / 2), size), logo);
  return true;
}

void ScreenshotBubbleIcon::paint(QPainter& painter, const QRectF& disc, const ScreenshotBubbleAppearance& appearance,
                                 const QString& themeId, ScreenshotBubblePetState state) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const ThemeDefinition& iconTheme = ThemeRegistry::resolve(appearance.iconThemeId(themeId));
  bool pet = false;
  QPainterPath circle;
  circle.addEllipse(disc);
  if (appearance.isPetSelected()) {
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage& image = asset(iconTheme.artwork.bubble.asset(state), disc.size(), dpr);
    if (!image.isNull()) {
      const QSizeF size = image.deviceIndependentSize();
      painter.drawImage(QRectF(disc.center() - QPointF(size.width() / 2, size.height() / 2), size), image);
      pet = true;
    } else {
      paintThemeBubble(painter, disc, iconTheme);
    }
  } else if (appearance.isCustomSelected()) {
    const QString path = appearance.selectedCustomPath().value_or(QString());
    const QImage image = path.isEmpty() ? QImage() : customImages_.image(path);
    if (!image.isNull()) {
      painter.setClipPath(circle);
      const QSizeF scaled = image.size().scaled(disc.size().toSize(), Qt::KeepAspectRatioByExpanding);
      painter.drawImage(QRectF(disc.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), image);
      painter.setClipping(false);
    } else if (!paintLogo(painter, disc)) {
      paintThemeBubble(painter, disc, iconTheme);
    }
  } else {
    paintThemeBubble(painter, disc, iconTheme);
  }
  if (appearance.showBorder() && !pet) {
    painter.setPen(QPen(QColor::fromRgba(kBorderColor), kBorderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(disc.adjusted(kBorderWidth / 2, kBorderWidth / 2, -kBorderWidth / 2, -kBorderWidth / 2));
  }
  painter.restore();
}

}  // namespace app
