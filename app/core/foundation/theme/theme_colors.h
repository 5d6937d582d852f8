#pragma once

#include <QRgb>
#include <QString>

#include <array>
#include <cmath>
#include <optional>
#include <tuple>

namespace app {

// Channel-wise linear interpolation of two ARGB colours; t = 0 gives a, t = 1 gives b.
QRgb lerpColor(QRgb a, QRgb b, double t);
// Source-over of `over` on `under`; the result's alpha follows the usual compositing rule.
QRgb compositeOver(QRgb over, QRgb under);
QRgb withAlpha(QRgb color, double alpha);

// Interpolates every colour member listed in T::colorFields.
template <class T>
T lerpFields(const T& a, const T& b, double t) {
  T out = a;
  std::apply([&](auto... field) { ((out.*field = lerpColor(a.*field, b.*field, t)), ...); }, T::colorFields);
  return out;
}

struct BgColors {
  QRgb page, card, subtle, muted, surface, elevated;
  static constexpr auto colorFields = std::tuple{&BgColors::page, &BgColors::card, &BgColors::subtle,
                                                 &BgColors::muted, &BgColors::surface, &BgColors::elevated};
};

struct IconColors {
  QRgb normal, active, faint;
  static constexpr auto colorFields = std::tuple{&IconColors::normal, &IconColors::active, &IconColors::faint};
};

struct NavColors {
  QRgb selectedBackground, selectedForeground;
  static constexpr auto colorFields = std::tuple{&NavColors::selectedBackground, &NavColors::selectedForeground};
};

struct TextColors {
  QRgb primary, body, emphasis, secondary, hint, onPrimary, placeholder;
  static constexpr auto colorFields =
      std::tuple{&TextColors::primary, &TextColors::body,      &TextColors::emphasis,   &TextColors::secondary,
                 &TextColors::hint,    &TextColors::onPrimary, &TextColors::placeholder};
};

struct BrandColors {
  QRgb brand, primary, primaryHover, primaryPressed, primarySoft, success, successSoft, successText, warning, infoSoft,
      infoText, danger, dangerSoft, dangerText, dangerHover, accentSecondary, accentTertiary, successSurface,
      warningSurface, warningText, neutral;
  static constexpr auto colorFields = std::tuple{
      &BrandColors::brand,          &BrandColors::primary,         &BrandColors::primaryHover,
      &BrandColors::primaryPressed, &BrandColors::primarySoft,     &BrandColors::success,
      &BrandColors::successSoft,    &BrandColors::successText,     &BrandColors::warning,
      &BrandColors::infoSoft,       &BrandColors::infoText,        &BrandColors::danger,
      &BrandColors::dangerSoft,     &BrandColors::dangerText,      &BrandColors::dangerHover,
      &BrandColors::accentSecondary, &BrandColors::accentTertiary, &BrandColors::successSurface,
      &BrandColors::warningSurface, &BrandColors::warningText,     &BrandColors::neutral};
};

struct DividerColors {
  QRgb normal, faint, soft;
  static constexpr auto colorFields = std::tuple{&DividerColors::normal, &DividerColors::faint, &DividerColors::soft};
};

struct BorderColors {
  QRgb hairline, normal, focus;
  static constexpr auto colorFields = std::tuple{&BorderColors::hairline, &BorderColors::normal, &BorderColors::focus};
};

// The application colours of one look.
struct AppColorsScheme {
  BgColors bg;
  IconColors icon;
  NavColors nav;
  TextColors text;
  BrandColors brand;
  DividerColors divider;
  BorderColors border;

  AppColorsScheme lerp(const AppColorsScheme& other, double t) const;
};

struct ThemeAccountArtAssets {
  QString guestLight, normalLight, guestDark, normalDark;
};

// Colours and artwork of the floating tool chrome; one per theme for every brightness.
struct ThemeChrome {
  QRgb frameBackground, panelBackground, actionHover, frameBorder, accentMuted, bubbleIcon, actionLabel, accent,
      selection, bubbleBorder, bubblePanel, bubbleAction, inactive, actionSeparator, gradientStart, gradientEnd,
      frameShadow;
  std::optional<QString> loginArtwork, loginFoliage, peekingArtwork;
  ThemeAccountArtAssets accountArt;

  static constexpr auto colorFields = std::tuple{
      &ThemeChrome::frameBackground, &ThemeChrome::panelBackground, &ThemeChrome::actionHover,
      &ThemeChrome::frameBorder,     &ThemeChrome::accentMuted,     &ThemeChrome::bubbleIcon,
      &ThemeChrome::actionLabel,     &ThemeChrome::accent,          &ThemeChrome::selection,
      &ThemeChrome::bubbleBorder,    &ThemeChrome::bubblePanel,     &ThemeChrome::bubbleAction,
      &ThemeChrome::inactive,        &ThemeChrome::actionSeparator, &ThemeChrome::gradientStart,
      &ThemeChrome::gradientEnd,     &ThemeChrome::frameShadow};

  // Artwork switches at t = 0.5 instead of blending.
  ThemeChrome lerp(const ThemeChrome& other, double t) const;
};

enum class InteractionState { hovered, pressed, disabled, selected };

struct PrimaryGradient {
  QRgb start, end;  // left edge to right edge
};

// Control colours, derived from a scheme and a chrome.
struct ThemeControls {
  QRgb accent, neutral, off, disabled, knob, active, primaryStart, primaryEnd, hoverOverlay, pressedOverlay, danger;

  static constexpr auto colorFields =
      std::tuple{&ThemeControls::accent,       &ThemeControls::neutral,      &ThemeControls::off,
                 &ThemeControls::disabled,     &ThemeControls::knob,         &ThemeControls::active,
                 &ThemeControls::primaryStart, &ThemeControls::primaryEnd,   &ThemeControls::hoverOverlay,
                 &ThemeControls::pressedOverlay, &ThemeControls::danger};

  static ThemeControls fromScheme(const AppColorsScheme& scheme, const ThemeChrome& chrome);

  struct Changes {
    std::optional<QRgb> accent, neutral, off, primaryEnd, primaryStart;
  };
  ThemeControls copyWith(const Changes& changes = {}) const;

  // Pressed wins over hovered; without either the stops are primaryStart and primaryEnd.
  template <class States>
  PrimaryGradient primaryGradient(const States& states) const {
    bool pressed = false, hovered = false;
    for (InteractionState s : states) {
      pressed |= s == InteractionState::pressed;
      hovered |= s == InteractionState::hovered;
    }
    return gradientWith(pressed ? std::optional(pressedOverlay) : hovered ? std::optional(hoverOverlay) : std::nullopt);
  }

  ThemeControls lerp(const ThemeControls& other, double t) const { return lerpFields(*this, other, t); }

 private:
  PrimaryGradient gradientWith(std::optional<QRgb> overlay) const;
};

enum class ThemeAccountColor {
  guestShadow, normalDarkStart, normalDarkMid, normalDarkEnd, normalLightStart, normalLightMid, normalLightEnd,
  normalDarkBorder, normalLightBorder, normalDarkShadow, normalLightShadow, normalLightHighlight, normalDarkTitle,
  normalLightTitle, normalDarkSubtitle, normalLightSubtitle, normalDarkBadgeText, normalLightBadgeText,
  normalDarkBadgeFill, normalLightBadgeFill, normalActionMid, normalActionShadow, normalActionText,
  normalBadgeBorder, normalAvatarFillLight, normalAvatarFillDark, normalDarkGlowTop, normalDarkGlowTopEnd,
  normalLightGlowTop, normalLightGlowTopEnd, normalDarkGlowBottom, normalDarkGlowBottomEnd, normalLightGlowBottom,
  normalLightGlowBottomEnd, normalDarkArc, normalLightArc, normalDarkArcInner, normalLightArcInner,
  normalDarkArcOuter, normalLightArcOuter, normalDarkAvatarBorder, normalLightAvatarBorder,
  normalDarkAvatarShadow, normalLightAvatarShadow,
  count_
};

// The account card's colours; every key has an entry by construction.
class ThemeAccountPalette {
 public:
  static constexpr std::size_t kSize = static_cast<std::size_t>(ThemeAccountColor::count_);
  explicit ThemeAccountPalette(const std::array<QRgb, kSize>& colors) : colors_(colors) {}

  QRgb operator[](ThemeAccountColor key) const { return colors_[static_cast<std::size_t>(key)]; }
  ThemeAccountPalette lerp(const ThemeAccountPalette& other, double t) const;

 private:
  std::array<QRgb, kSize> colors_;
};

}  // namespace app
