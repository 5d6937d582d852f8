#pragma once

#include <QString>

#include <optional>

#include "app/core/tool_windows/bubble/screenshot_bubble_config.h"

namespace app {

// What the screenshot bubble's engine starts with; its text form is the engine's launch text.
struct ScreenshotBubbleLaunchArgs {
  QString mainWindowId;
  ScreenshotBubbleConfig config;

  QString encode() const;
  // None unless a "screenshotBubble" text with a main window id; a configuration that does not
  // decode gives the default one.
  static std::optional<ScreenshotBubbleLaunchArgs> tryParse(const QString& launchText);
};

}  // namespace app
