#pragma once

#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

#include "app/core/theme/theme_registry.h"

namespace app {

enum class AppThemeMode { light, dark, auto_ };
enum class AppDarkPalette { blue, black };
enum class PlatformBrightness { light, dark };

QString themeModeName(AppThemeMode mode);  // "light", "dark", "auto"
QString darkPaletteName(AppDarkPalette palette);  // "blue", "black"
// Exact names only; anything else is nullopt.
std::optional<AppThemeMode> themeModeFromName(const QString& name);
std::optional<AppDarkPalette> darkPaletteFromName(const QString& name);

struct AppTextStyle {
  double size;
  std::optional<int> weight;  // nullopt: the default weight
  QString family;
  QRgb color;
};

// The application theme of one window: brightness, the widget-level colours and the theme's
// extensions. Views read the extensions through appColors, appThemeChrome and appThemeControls.
struct AppTheme {
  PlatformBrightness brightness = PlatformBrightness::light;
  QStringList fontFallbacks;
  QString fontFamily;
  QRgb primary = 0, surface = 0, error = 0;
  QRgb pageBackground = 0, cardColor = 0, dividerColor = 0, iconColor = 0;
  AppTextStyle headlineLarge, titleLarge, bodyMedium, bodySmall, labelSmall;

  // Extensions; a missing one is empty.
  std::shared_ptr<const AppColorsScheme> colors;
  std::shared_ptr<const ThemeChrome> chrome;
  std::optional<ThemeControls> controls;
  std::optional<ThemeArtwork> artwork;
  std::optional<ThemeAccountPalette> accountPalette;

  static AppTheme build(std::shared_ptr<const AppColorsScheme> scheme, PlatformBrightness brightness,
                        std::shared_ptr<const ThemeChrome> chrome, const ThemeControls& controls,
                        const ThemeArtwork& artwork, const ThemeAccountPalette& accountPalette);

  // Colour of switches' tracks, check-box fills and radios: disabled wins over selected.
  QRgb controlColor(const QSet<InteractionState>& states) const;
  QRgb switchThumb() const { return controls->knob; }
  struct CheckboxBorder {
    double width;
    QRgb color;
  };
  // nullopt when selected (no border).
  std::optional<CheckboxBorder> checkboxBorder(const QSet<InteractionState>& states) const;
};

// Throws std::logic_error when the theme carries no scheme.
const AppColorsScheme& appColors(const AppTheme& theme);
const ThemeChrome& appThemeChrome(const AppTheme& theme);  // falls back to deep_space_blue's
ThemeControls appThemeControls(const AppTheme& theme);     // derives when none is attached

}  // namespace app
