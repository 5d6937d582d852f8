#include "app/core/tool_windows/groups/tool_window_group_launch_args.h"
#include "app/core/tool_windows/groups/tool_window_group_messages.h"

namespace app {

using common::Json;

QString ToolWindowGroupLaunchArgs::encode() const {
  const Json text = {{"windowType", "toolGroup"},
                     {"mainWindowId", mainWindowId.toStdString()},
                     {"group", toJson(group)},
                     {"payload", payload.is_object() ? payload : Json::object()}};
  return QString::fromStdString(common::writeJson(text));
}

std::optional<ToolWindowGroupLaunchArgs> ToolWindowGroupLaunchArgs::tryParse(const QString& launchText) {
  const QString trimmed = launchText.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const std::optional<Json> parsed = common::parseJson(trimmed.toStdString());
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json& value = *parsed;
  const auto type = value.find("windowType");
  const auto mainId = value.find("mainWindowId");
  if (type == value.end() || *type != "toolGroup") return std::nullopt;
  if (mainId == value.end() || !mainId->is_string() || mainId->get<std::string>().empty()) return std::nullopt;
  auto group = toolWindowGroupFromJson(value.value("group", Json()));
  if (!group) return std::nullopt;
  const auto payload = value.find("payload");
  return ToolWindowGroupLaunchArgs{QString::fromStdString(mainId->get<std::string>()), std::move(*group),
                                   payload != value.end() && payload->is_object() ? *payload : Json::object()};
}

}  // namespace app
