#pragma once

#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

#include "app/core/foundation/theme/theme_registry.h"

namespace app {

enum class AppThemeMode { light, dark, auto_ };
enum class AppDarkPalette { blue, black };
enum class PlatformBrightness { light, dark };

QString themeModeName(AppThemeMode mode);  // "light", "dark", "auto"
QString darkPaletteName(AppDarkPalette palette);  // "blue", "black"
// Exact names only; anything else is nullopt.
std::optional<AppThemeMode> themeModeFromName(const QString& name);
std::optional<AppDarkPalette> darkPaletteFromName(const QString& name);

struct AppTheme;
ThemeControls appThemeControls(const AppTheme& theme);  // derives when none is attached

struct AppTextStyle {
  double size;
  std::optional<int> weight;  // nullopt: the default weight
  QString family;
  QRgb color;
};

// Outlined text fields. A selected value keeps the text colour on a light tint of the primary
// colour, so that a pre-selected value stays readable in every look.
struct TextFieldStyle {
  double radius = 6;
  QRgb border = 0;
  double borderWidth = 1;
  QRgb focusBorder = 0;
  double focusBorderWidth = 1.4;
  int paddingHorizontal = 16;
  int paddingVertical = 12;
  QRgb text = 0;
  QRgb placeholder = 0;
  QRgb selection = 0;
  QRgb selectedText = 0;
};

// Raised buttons have a fill; text buttons leave it transparent (0).
struct ButtonStyle {
  QRgb background = 0;
  QRgb foreground = 0;
  double radius = 8;
};

struct DividerStyle {
  QRgb color = 0;
  double thickness = 1;
};

struct SliderStyle {
  QRgb activeTrack = 0;
  QRgb inactiveTrack = 0;
  QRgb thumb = 0;
  QRgb overlay = 0;  // the accent at alpha 0.12, around a pressed thumb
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
  TextFieldStyle textField;
  ButtonStyle raisedButton, textButton;
  DividerStyle divider;
  SliderStyle slider;
  QRgb progress = 0;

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
  QRgb switchThumb() const { return appThemeControls(*this).knob; }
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

}  // namespace app
