#include "app/screenshot_bubble_window_app/screenshot_bubble_window_app.h"

#include "app/screenshot_bubble_window_app/screenshot_bubble_window_page.h"
#include "common/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_view.h"
#include "platform/plugins/multi_window/multi_window.h"
#include "platform/plugins/window_manager/window_manager.h"

namespace app {

ScreenshotBubbleWindowApp::ScreenshotBubbleWindowApp(platform::Engine& engine, ScreenshotBubbleLaunchArgs args) {
  auto* windows = engine.registrar().get<platform::MultiWindow>();
  auto* windowManager = engine.registrar().get<platform::WindowManager>();
  platform::EngineView* view = engine.view();
  if (!windows || !windowManager || !view) {
    common::debugLog("screenshot-bubble", QStringLiteral("initialization failed: the engine has no window facilities"));
    return;
  }
  page_ = new ScreenshotBubbleWindowPage(std::move(args), *windows, *windowManager);
  view->setContent(page_);
}

ScreenshotBubbleWindowApp::~ScreenshotBubbleWindowApp() = default;

}  // namespace app
