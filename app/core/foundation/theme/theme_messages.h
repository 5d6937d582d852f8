#pragma once

#include <QObject>

#include <optional>

#include "app/core/foundation/theme/app_theme.h"
#include "common/json.h"

namespace app {

// The nine ARGB integers of the host's tray menu, keys in the menu's order. Throws
// std::logic_error for a theme without a scheme or controls.
common::Json themeNativePayload(const AppTheme& theme);

// The secondary theme payload of the tool windows: {"themeId", "themeMode", "darkPalette",
// "platformBrightness"}, all texts.
common::Json secondaryThemePayload(const QString& themeId, AppThemeMode mode, AppDarkPalette palette,
                                   PlatformBrightness brightness);
// Never fails: each entry falls back on its own; other entries are ignored.
AppTheme secondaryThemeFromPayload(const common::Json& payload);

// One per engine: the latest secondary payload, empty before the first update. Every update
// notifies, even with the same payload as before.
class SecondaryThemeUpdates : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  const std::optional<common::Json>& value() const { return value_; }
  void apply(const common::Json& payload);

 signals:
  void changed(const common::Json& payload);

 private:
  std::optional<common::Json> value_;
};

}  // namespace app
