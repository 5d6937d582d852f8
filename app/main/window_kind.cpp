#include "app/main/window_kind.h"

#include <algorithm>

#include "app/core/tool_windows/bubble/screenshot_bubble_launch_args.h"
#include "app/core/tool_windows/groups/tool_window_group_launch_args.h"

namespace app {

LaunchKindParsers LaunchKindParsers::standard() {
  return {
      [](const QString& text) { return ScreenshotBubbleLaunchArgs::tryParse(text).has_value(); },
      [](const QString& text) { return ToolWindowGroupLaunchArgs::tryParse(text).has_value(); },
  };
}

WindowKind chooseWindowKind(const QString& launchText, const std::vector<std::string>& arguments,
                            const LaunchKindParsers& parsers) {
  if (parsers.screenshotBubble && parsers.screenshotBubble(launchText)) return WindowKind::screenshotBubble;
  if (parsers.toolGroup && parsers.toolGroup(launchText)) return WindowKind::toolGroup;
  if (!launchText.isEmpty()) return WindowKind::unreadable;
  if (std::find(arguments.begin(), arguments.end(), kVisibleAgentWorkflowArgument) != arguments.end()) {
    return WindowKind::diagnosticRun;
  }
  return WindowKind::main;
}

}  // namespace app
