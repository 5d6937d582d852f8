#include "app/core/foundation/theme/theme_messages.h"

#include <stdexcept>

#include "app/core/foundation/theme/app_theme_resolver.h"
#include "common/json_fields.h"

namespace app {

common::Json themeNativePayload(const AppTheme& theme) {
  if (!theme.colors || !theme.controls) {
    throw std::logic_error("themeNativePayload: the theme carries no AppColorsScheme or ThemeControls");
  }
  const AppColorsScheme& s = *theme.colors;
  const ThemeControls& c = *theme.controls;
  const QRgb card = qRgba(qRed(s.bg.card), qGreen(s.bg.card), qBlue(s.bg.card), 255);
  common::Json payload = common::Json::object();
  const std::pair<const char*, QRgb> entries[] = {
      {"selectionStart", c.primaryStart},
      {"selectionEnd", c.primaryEnd},
      {"background", s.bg.card},
      {"foreground", s.text.body},
      {"selectedForeground", c.knob},
      {"switchOn", c.accent},
      {"switchOff", compositeOver(c.off, card)},
      {"knob", c.knob},
      {"separator", compositeOver(s.divider.normal, card)},
  };
  for (const auto& [key, colour] : entries) payload[key] = static_cast<std::int64_t>(colour);
  return payload;
}

common::Json secondaryThemePayload(const QString& themeId, AppThemeMode mode, AppDarkPalette palette,
                                   PlatformBrightness brightness) {
  return common::Json{{"themeId", themeId.toStdString()},
                      {"themeMode", themeModeName(mode).toStdString()},
                      {"darkPalette", darkPaletteName(palette).toStdString()},
                      {"platformBrightness", brightness == PlatformBrightness::light ? "light" : "dark"}};
}

AppTheme secondaryThemeFromPayload(const common::Json& payload) {
  const auto modeText = common::textOf(payload, "themeMode");
  const auto paletteText = common::textOf(payload, "darkPalette");
  const AppThemeMode mode = modeText ? themeModeFromName(*modeText).value_or(AppThemeMode::auto_) : AppThemeMode::auto_;
  const AppDarkPalette palette =
      paletteText ? darkPaletteFromName(*paletteText).value_or(AppDarkPalette::blue) : AppDarkPalette::blue;
  const QString themeId = common::textOf(payload, "themeId").value_or(QStringLiteral("deep_space_blue"));
  const PlatformBrightness brightness = common::textOf(payload, "platformBrightness") == QStringLiteral("light")
                                            ? PlatformBrightness::light
                                            : PlatformBrightness::dark;
  return AppThemeResolver::resolve(palette, mode, brightness, themeId);
}

void SecondaryThemeUpdates::apply(const common::Json& payload) {
  value_ = payload;
  emit changed(*value_);
}

}  // namespace app
