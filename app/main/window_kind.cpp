#include "app/main/window_kind.h"

#include <algorithm>

#include "app/core/tool_windows/tool_window_group_launch_args.h"
#include "common/json.h"

namespace app {
namespace {

// The launch object when it is JSON of the given window type with a main window id.
std::optional<common::Json> launchObject(const QString& text, const char* windowType) {
  if (text.trimmed().isEmpty()) return std::nullopt;
  std::optional<common::Json> json = common::parseJson(text.toStdString());
  if (!json || !json->is_object()) return std::nullopt;
  const auto type = json->find("windowType");
  const auto id = json->find("mainWindowId");
  if (type == json->end() || !type->is_string() || type->get<std::string>() != windowType) return std::nullopt;
  if (id == json->end() || !id->is_string() || id->get<std::string>().empty()) return std::nullopt;
  return json;
}

}  // namespace

LaunchKindParsers LaunchKindParsers::standard() {
  return {
      [](const QString& text) { return launchObject(text, "screenshotBubble").has_value(); },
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
