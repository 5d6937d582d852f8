// App module for the bubble's tests: a bubble launch text starts the real bubble window; the main
// engine of a test (no launch text) does nothing.
#include "app/screenshot_bubble_window_app/screenshot_bubble_window_app.h"
#include "platform/engine/app_module.h"

extern "C" platform::AppInstance* tolvane_app_create(platform::Engine* engine, const platform::AppEntryArguments* arguments) {
  const auto args = app::ScreenshotBubbleLaunchArgs::tryParse(arguments ? arguments->launchText : QString());
  if (!args) return new platform::AppInstance;
  return new app::ScreenshotBubbleWindowApp(*engine, *args);
}
