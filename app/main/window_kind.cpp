#include "app/main/window_kind.h"

#include <algorithm>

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
      [](const QString& text) {
        const std::optional<common::Json> json = launchObject(text, "toolGroup");
        if (!json) return false;
        const auto group = json->find("group");
        const auto payload = json->find("payload");
        return group != json->end() && group->is_object() && !group->empty() &&
               (payload == json->end() || payload->is_null() || payload->is_object());
      },
  };
}

WindowKind chooseWindowKind(const QString& launchText, const std::vector<std::string>& arguments,
                            const LaunchKindParsers& parsers) {
  if (parsers.screenshotBubble && parsers.screenshotBubble(launchText)) return WindowKind::screenshotBubble;
  if (parsers.toolGroup && parsers.toolGroup(launchText)) return WindowKind::toolGroup;
  if (std::find(arguments.begin(), arguments.end(), kVisibleAgentWorkflowArgument) != arguments.end()) {
    return WindowKind::diagnosticRun;
  }
  return WindowKind::main;
}

}  // namespace app
