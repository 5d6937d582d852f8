#pragma once

#include <QPointer>

#include "app/core/tool_windows/bubble/screenshot_bubble_launch_args.h"
#include "app/screenshot_bubble_window_app/screenshot_bubble_window_page.h"
#include "platform/engine/app_module.h"

namespace platform {
class Engine;
}

namespace app {

// The root of the screenshot bubble's engine: its page in the engine's view, on a transparent
// background.
class ScreenshotBubbleWindowApp : public platform::AppInstance {
 public:
  ScreenshotBubbleWindowApp(platform::Engine& engine, ScreenshotBubbleLaunchArgs args);
  ~ScreenshotBubbleWindowApp() override;

  ScreenshotBubbleWindowPage* page() const { return page_; }

 private:
  QPointer<ScreenshotBubbleWindowPage> page_;
};

}  // namespace app
