// The module's entry point: each engine becomes one window kind, decided from its launch text and
// the program's command line, and gets an object graph of its own.
#include "app/core/models/registry/extra_model_manifests.h"
#include "app/core/tool_windows/groups/tool_window_group_launch_args.h"
#include "app/main/engine_roots.h"
#include "app/main/program_model_manifests.h"
#include "app/main/window_kind.h"
#include "app/screenshot_bubble_window_app/screenshot_bubble_window_app.h"
#include "app/tool_group_window_app/group_window_fonts_ahead.h"
#include "app/tool_group_window_app/tool_group_window_app.h"
#include "common/log.h"
#include "platform/engine/engine.h"
#include "platform/plugins/window_manager/window_manager.h"

extern "C" platform::AppInstance* tolvane_app_create(platform::Engine* engine,
                                                     const platform::AppEntryArguments* arguments) {
  app::loadExtraModels(app::programModelManifests());
  const QString launchText = arguments ? arguments->launchText : QString();
  const std::vector<std::string> commandLine = arguments ? arguments->arguments : std::vector<std::string>{};
  const app::WindowKind kind = app::chooseWindowKind(launchText, commandLine);
  switch (kind) {
    case app::WindowKind::screenshotBubble:
      return new app::ScreenshotBubbleWindowApp(*engine, *app::ScreenshotBubbleLaunchArgs::tryParse(launchText));
    case app::WindowKind::toolGroup:
      if (auto launch = app::ToolWindowGroupLaunchArgs::tryParse(launchText))
        return new app::ToolGroupWindowApp(*engine, std::move(*launch));
      return nullptr;
    case app::WindowKind::unreadable:
      common::debugLog("windows", QStringLiteral("the window's launch text is not readable; it does not start"));
      return nullptr;
    case app::WindowKind::diagnosticRun:
    case app::WindowKind::main:
      break;
  }
  if (!engine->registrar().get<platform::WindowManager>()) {
    common::debugLog("windows", QStringLiteral("the window manager plug-in is missing; nothing is mounted"));
    return nullptr;
  }
  auto* root = new app::MainEngineRoot(*engine, kind);
  if (kind == app::WindowKind::main) app::loadGroupWindowFontsAhead();
  return root;
}
