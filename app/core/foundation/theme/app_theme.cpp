#include "app/core/foundation/theme/app_theme.h"

#include <QColor>

#include <stdexcept>

namespace app {

QString themeModeName(AppThemeMode mode) {
  switch (mode) {
    case AppThemeMode::light: return QStringLiteral("light");
    case AppThemeMode::dark: return QStringLiteral("dark");
    case AppThemeMode::auto_: break;
  }
  return QStringLiteral("auto");
}

QString darkPaletteName(AppDarkPalette palette) {
  return palette == AppDarkPalette::black ? QStringLiteral("black") : QStringLiteral("blue");
}

std::optional<AppThemeMode> themeModeFromName(const QString& name) {
  for (AppThemeMode m : {AppThemeMode::light, AppThemeMode::dark, AppThemeMode::auto_}) {
    if (themeModeName(m) == name) return m;
  }
  return std::nullopt;
}

std::optional<AppDarkPalette> darkPaletteFromName(const QString& name) {
  for (AppDarkPalette p : {AppDarkPalette::blue, AppDarkPalette::black}) {
    if (darkPaletteName(p) == name) return p;
  }
  return std::nullopt;
}

AppTheme AppTheme::build(std::shared_ptr<const AppColorsScheme> scheme, PlatformBrightness brightness,
                         std::shared_ptr<const ThemeChrome> chrome, const ThemeControls& controls,
                         const ThemeArtwork& artwork, const ThemeAccountPalette& accountPalette) {
  AppTheme t;
  t.brightness = brightness;
  t.fontFamily = QStringLiteral("Inter");
  t.fontFallbacks = {"PingFang SC", "Microsoft YaHei", "Segoe UI"};
  t.primary = controls.accent;
  t.surface = scheme->bg.surface;
  t.error = scheme->brand.danger;
  t.pageBackground = scheme->bg.page;
  t.cardColor = scheme->bg.card;
  t.dividerColor = scheme->divider.normal;
  t.iconColor = controls.neutral;
  t.headlineLarge = {24, 400, "FunnelSans", scheme->text.primary};
  t.titleLarge = {18, 600, "FunnelSans", scheme->text.primary};
  t.bodyMedium = {14, 400, "Inter", scheme->text.body};
  t.bodySmall = {12, std::nullopt, "Inter", scheme->text.secondary};
  t.labelSmall = {11, std::nullopt, "Inter", scheme->text.hint};
  t.textField.border = scheme->border.normal;
  t.textField.focusBorder = scheme->border.focus;
  t.textField.text = scheme->text.primary;
  t.textField.placeholder = scheme->text.placeholder;
  QColor selection = QColor::fromRgba(scheme->brand.primary);
  selection.setAlphaF(0.28f);  // clearly marked, and the text on it keeps its own colour
  t.textField.selection = selection.rgba();
  t.textField.selectedText = scheme->text.primary;
  t.raisedButton = {scheme->brand.primary, scheme->text.onPrimary, 8};
  t.textButton = {0, scheme->brand.primary, 8};
  t.divider = {scheme->divider.normal, 1};
  QColor overlay = QColor::fromRgba(controls.accent);
  overlay.setAlphaF(0.12f);
  t.slider = {controls.accent, controls.off, controls.accent, overlay.rgba()};
  t.progress = controls.accent;
  t.colors = std::move(scheme);
  t.chrome = std::move(chrome);
  t.controls = controls;
  t.artwork = artwork;
  t.accountPalette = accountPalette;
  return t;
}

QRgb AppTheme::controlColor(const QSet<InteractionState>& states) const {
  const ThemeControls c = appThemeControls(*this);
  if (states.contains(InteractionState::disabled)) return c.disabled;
  if (states.contains(InteractionState::selected)) return c.accent;
  return c.off;
}

std::optional<AppTheme::CheckboxBorder> AppTheme::checkboxBorder(const QSet<InteractionState>& states) const {
  if (states.contains(InteractionState::selected)) return std::nullopt;
  const ThemeControls c = appThemeControls(*this);
  return CheckboxBorder{1.5, states.contains(InteractionState::disabled) ? c.disabled : c.neutral};
}

const AppColorsScheme& appColors(const AppTheme& theme) {
  if (!theme.colors) throw std::logic_error("appColors: the theme carries no AppColorsScheme");
  return *theme.colors;
}

const ThemeChrome& appThemeChrome(const AppTheme& theme) {
  return theme.chrome ? *theme.chrome : *ThemeRegistry::defaultTheme().chrome;
}

ThemeControls appThemeControls(const AppTheme& theme) {
  if (theme.controls) return *theme.controls;
  const bool dark = theme.brightness == PlatformBrightness::dark;
  const auto fallback = ThemeRegistry::defaultTheme().colors(dark, false);
  return ThemeControls::fromScheme(theme.colors ? *theme.colors : *fallback, appThemeChrome(theme));
}

}  // namespace app
