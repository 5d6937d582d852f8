#pragma once

#include <QString>

#include <optional>

#include "app/core/foundation/theme/app_theme.h"

namespace app {

// Turns the three theme settings and the platform brightness into the look's key and theme.
class AppThemeResolver {
 public:
  static bool isDark(AppThemeMode mode, PlatformBrightness brightness);
  static QString key(AppDarkPalette palette, AppThemeMode mode, PlatformBrightness brightness,
                     const std::optional<QString>& themeId);
  static AppTheme resolve(AppDarkPalette palette, AppThemeMode mode, PlatformBrightness brightness,
                          const std::optional<QString>& themeId);

  template <class Settings>
  static QString keyForSettings(const Settings& s, PlatformBrightness brightness) {
    return key(s.darkPalette, s.themeMode, brightness, s.themeId);
  }
  template <class Settings>
  static AppTheme resolveSettings(const Settings& s, PlatformBrightness brightness) {
    return resolve(s.darkPalette, s.themeMode, brightness, s.themeId);
  }
};

}  // namespace app
