#include "app/core/foundation/theme/app_theme_resolver.h"

namespace app {

bool AppThemeResolver::isDark(AppThemeMode mode, PlatformBrightness brightness) {
  switch (mode) {
    case AppThemeMode::light: return false;
    case AppThemeMode::dark: return true;
    case AppThemeMode::auto_: break;
  }
  return brightness == PlatformBrightness::dark;
}

QString AppThemeResolver::key(AppDarkPalette palette, AppThemeMode mode, PlatformBrightness brightness,
                              const std::optional<QString>& themeId) {
  const ThemeDefinition& theme = ThemeRegistry::resolve(themeId);
  const QString prefix = theme.id == ThemeRegistry::defaultTheme().id ? QString() : theme.id + ":";
  return isDark(mode, brightness) ? prefix + "dark:" + darkPaletteName(palette) : prefix + "light";
}

AppTheme AppThemeResolver::resolve(AppDarkPalette palette, AppThemeMode mode, PlatformBrightness brightness,
                                   const std::optional<QString>& themeId) {
  const ThemeDefinition& theme = ThemeRegistry::resolve(themeId);
  const bool dark = isDark(mode, brightness);
  const bool black = palette == AppDarkPalette::black;
  return AppTheme::build(theme.colors(dark, black), dark ? PlatformBrightness::dark : PlatformBrightness::light,
                         theme.chrome, theme.controls(dark, black), theme.artwork, theme.accountPalette);
}

}  // namespace app
