#include "app/core/foundation/theme/theme_colors.h"

#include <algorithm>

#include "common/field_changes.h"

namespace app {
namespace {

int lerpChannel(int a, int b, double t) {
  return std::clamp(static_cast<int>(std::lround(a + (b - a) * t)), 0, 255);
}

}  // namespace

QRgb lerpColor(QRgb a, QRgb b, double t) {
  return qRgba(lerpChannel(qRed(a), qRed(b), t), lerpChannel(qGreen(a), qGreen(b), t),
               lerpChannel(qBlue(a), qBlue(b), t), lerpChannel(qAlpha(a), qAlpha(b), t));
}

QRgb compositeOver(QRgb over, QRgb under) {
  const double fa = qAlpha(over) / 255.0;
  const double ba = qAlpha(under) / 255.0;
  const double outA = fa + ba * (1.0 - fa);
  if (outA <= 0.0) return 0;
  auto channel = [&](int f, int b) {
    return std::clamp(static_cast<int>(std::lround((f * fa + b * ba * (1.0 - fa)) / outA)), 0, 255);
  };
  return qRgba(channel(qRed(over), qRed(under)), channel(qGreen(over), qGreen(under)),
               channel(qBlue(over), qBlue(under)), static_cast<int>(std::lround(outA * 255.0)));
}

QRgb withAlpha(QRgb color, double alpha) {
  return qRgba(qRed(color), qGreen(color), qBlue(color),
               std::clamp(static_cast<int>(std::lround(alpha * 255.0)), 0, 255));
}

AppColorsScheme AppColorsScheme::lerp(const AppColorsScheme& other, double t) const {
  return {lerpFields(bg, other.bg, t),         lerpFields(icon, other.icon, t),
          lerpFields(nav, other.nav, t),       lerpFields(text, other.text, t),
          lerpFields(brand, other.brand, t),   lerpFields(divider, other.divider, t),
          lerpFields(border, other.border, t)};
}

ThemeChrome ThemeChrome::lerp(const ThemeChrome& other, double t) const {
  ThemeChrome out = lerpFields(*this, other, t);
  const ThemeChrome& art = t < 0.5 ? *this : other;
  out.loginArtwork = art.loginArtwork;
  out.loginFoliage = art.loginFoliage;
  out.peekingArtwork = art.peekingArtwork;
  out.accountArt = art.accountArt;
  return out;
}

ThemeControls ThemeControls::fromScheme(const AppColorsScheme& scheme, const ThemeChrome& chrome) {
  return {scheme.icon.active,
          scheme.icon.normal,
          scheme.divider.normal,
          withAlpha(scheme.icon.normal, 0.35),
          scheme.text.onPrimary,
          chrome.accent,
          chrome.gradientStart,
          chrome.gradientEnd,
          0x14FFFFFF,
          0x18000000,
          0xFFEF4444};
}

ThemeControls ThemeControls::copyWith(const Changes& changes) const {
  using common::applyChange;
  ThemeControls out = *this;
  applyChange(out.accent, changes.accent);
  applyChange(out.neutral, changes.neutral);
  applyChange(out.off, changes.off);
  applyChange(out.primaryEnd, changes.primaryEnd);
  applyChange(out.primaryStart, changes.primaryStart);
  return out;
}

PrimaryGradient ThemeControls::gradientWith(std::optional<QRgb> overlay) const {
  if (!overlay) return {primaryStart, primaryEnd};
  return {compositeOver(*overlay, primaryStart), compositeOver(*overlay, primaryEnd)};
}

ThemeAccountPalette ThemeAccountPalette::lerp(const ThemeAccountPalette& other, double t) const {
  std::array<QRgb, kSize> out{};
  for (std::size_t i = 0; i < kSize; ++i) out[i] = lerpColor(colors_[i], other.colors_[i], t);
  return ThemeAccountPalette(out);
}

}  // namespace app
