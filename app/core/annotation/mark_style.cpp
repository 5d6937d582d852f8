#include "app/core/annotation/mark_style.h"

#include <QHashFunctions>

#include <cmath>

#include "common/field_changes.h"

namespace app {

namespace {

double linearChannel(int channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

MarkStyle MarkStyle::withColor(QRgb color) {
  MarkStyle style;
  style.color = color;
  return style;
}

MarkStyle MarkStyle::copyWith(const MarkStyleChanges& c) const {
  using common::applyChange;
  MarkStyle s = *this;
  applyChange(s.color, c.color);
  applyChange(s.strokeWidth, c.strokeWidth);
  applyChange(s.lineStyle, c.lineStyle);
  applyChange(s.arrowHeadStyle, c.arrowHeadStyle);
  applyChange(s.arrowDirection, c.arrowDirection);
  applyChange(s.fillMode, c.fillMode);
  applyChange(s.fillOpacity, c.fillOpacity);
  applyChange(s.font, c.font);
  applyChange(s.fontSize, c.fontSize);
  applyChange(s.textColor, c.textColor);
  applyChange(s.textOpacity, c.textOpacity);
  applyChange(s.textBackground, c.textBackground);
  applyChange(s.mosaicPattern, c.mosaicPattern);
  applyChange(s.mosaicSize, c.mosaicSize);
  applyChange(s.mosaicIntensity, c.mosaicIntensity);
  applyChange(s.blurPattern, c.blurPattern);
  applyChange(s.blurRadius, c.blurRadius);
  applyChange(s.blurIntensity, c.blurIntensity);
  applyChange(s.cornerRadius, c.cornerRadius);
  applyChange(s.stickyBackgroundMode, c.stickyBackgroundMode);
  applyChange(s.stickyImageBorderEnabled, c.stickyImageBorderEnabled);
  applyChange(s.stickyTintColor, c.stickyTintColor);
  applyChange(s.stickyAssetId, c.stickyAssetId);
  applyChange(s.stickyImagePath, c.stickyImagePath);
  if (c.clearStickyTintColor) s.stickyTintColor.reset();
  if (c.clearStickyImagePath) s.stickyImagePath.reset();
  return s;
}

std::size_t qHash(const MarkStyle& s, std::size_t seed) noexcept {
  QtPrivate::QHashCombine combine;
  auto opt = [](const auto& value) { return value ? ::qHash(*value) + 1 : 0; };
  seed = combine(seed, s.color);
  seed = combine(seed, s.strokeWidth);
  seed = combine(seed, int(s.lineStyle));
  seed = combine(seed, int(s.arrowHeadStyle));
  seed = combine(seed, int(s.arrowDirection));
  seed = combine(seed, int(s.fillMode));
  seed = combine(seed, s.fillOpacity);
  seed = combine(seed, int(s.font));
  seed = combine(seed, s.fontSize);
  seed = combine(seed, opt(s.textColor));
  seed = combine(seed, s.textOpacity);
  seed = combine(seed, int(s.textBackground));
  seed = combine(seed, int(s.mosaicPattern));
  seed = combine(seed, s.mosaicSize);
  seed = combine(seed, int(s.mosaicIntensity));
  seed = combine(seed, int(s.blurPattern));
  seed = combine(seed, s.blurRadius);
  seed = combine(seed, int(s.blurIntensity));
  seed = combine(seed, s.cornerRadius);
  seed = combine(seed, int(s.stickyTemplate));
  seed = combine(seed, int(s.stickyBackgroundMode));
  seed = combine(seed, s.stickyImageBorderEnabled);
  seed = combine(seed, opt(s.stickyTintColor));
  seed = combine(seed, opt(s.stickyAssetId));
  seed = combine(seed, opt(s.stickyImagePath));
  return seed;
}

const std::array<MarkStyle, enumCount<MarkType>()>& defaultMarkStyles() {
  static const auto table = [] {
    std::array<MarkStyle, enumCount<MarkType>()> styles;
    const MarkStyle base = MarkStyle::withColor(0xFF60A5FA);
    styles.fill(base);
    styles[std::size_t(MarkType::pen)] = base.copyWith({.strokeWidth = 4.0});
    MarkStyle sticky = base.copyWith({.color = 0xFFF0C86B,
                                      .strokeWidth = 1.0,
                                      .fillMode = MarkFillMode::filled,
                                      .fillOpacity = 0.86,
                                      .cornerRadius = 12.0,
                                      .stickyAssetId = QStringLiteral("ifs-panda")});
    sticky.stickyTemplate = StickyTemplate::panda;
    styles[std::size_t(MarkType::sticky)] = sticky;
    return styles;
  }();
  return table;
}

const MarkStyle& defaultMarkStyle(MarkType type) {
  return defaultMarkStyles()[std::size_t(type)];
}

QRgb defaultStickyTextColor(QRgb color) {
  const double luminance = 0.2126 * linearChannel(qRed(color)) + 0.7152 * linearChannel(qGreen(color)) +
                           0.0722 * linearChannel(qBlue(color));
  return luminance > 0.52 ? 0xFF3D3027 : 0xFFFFFFFF;
}

QColor stickyTextPlate(const MarkStyle& style) {
  return qGray(effectiveStickyTextColor(style)) < 128 ? QColor(255, 255, 255, 184) : QColor(15, 23, 42, 150);
}

QRgb effectiveStickyTextColor(const MarkStyle& style) {
  if (style.textColor) return *style.textColor;
  if (style.stickyBackgroundMode == StickyBackgroundMode::image) return 0xFFFFFFFF;
  return defaultStickyTextColor(style.color);
}

}  // namespace app
