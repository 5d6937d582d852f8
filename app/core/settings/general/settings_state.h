#pragma once

#include <QMap>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "app/core/capture/capture_selection_style.h"
#include "app/core/foundation/theme/app_theme.h"
#include "app/core/tool_windows/bubble/screenshot_bubble_config.h"

namespace app {

// Action id -> canonical hotkey text or nullopt (unbound), in shortcut table order.
using ShortcutMap = std::vector<std::pair<QString, std::optional<QString>>>;

// The general settings snapshot of one engine. Immutable by convention: the controller
// publishes a new copy for each change.
struct SettingsState {
  ShortcutMap shortcuts = defaultShortcuts();
  QMap<QString, QString> shortcutErrors;
  bool saveHistory = true;
  QString historyRootPath;
  AppThemeMode themeMode = AppThemeMode::auto_;
  AppDarkPalette darkPalette = AppDarkPalette::blue;
  QString themeId = QStringLiteral("deep_space_blue");
  bool startupEnabled = false;
  bool trayIconVisible = true;
  bool screenshotBubble = true;
  ScreenshotBubbleConfig screenshotBubbleConfig;
  CaptureSelectionStyle captureSelectionStyle;
  bool toolWindowTransparencyEnabled = false;
  double toolWindowOpacity = 1.0;
  bool loaded = false;

  static ShortcutMap defaultShortcuts();
  std::optional<QString> shortcutFor(const QString& actionId) const;
  QString hotkey() const { return shortcutFor(QStringLiteral("capture.start")).value_or(QString()); }
};

}  // namespace app
