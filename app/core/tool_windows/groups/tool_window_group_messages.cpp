#include "app/core/tool_windows/groups/tool_window_group_messages.h"

#include "common/json_fields.h"

namespace app {

using common::Json;

Json groupRectToJson(const QRectF& rect) {
  return {{"left", rect.left()}, {"top", rect.top()}, {"width", rect.width()}, {"height", rect.height()}};
}

std::optional<QRectF> groupRectFromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto left = common::finiteNumberOf(value, "left");
  const auto top = common::finiteNumberOf(value, "top");
  const auto width = common::finiteNumberOf(value, "width");
  const auto height = common::finiteNumberOf(value, "height");
  if (!left || !top || !width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  return QRectF(*left, *top, *width, *height);
}

Json toJson(const ToolTabRef& tab) {
  return {{"id", tab.id.toStdString()},
          {"kind", desktopWindowKindName(tab.kind).toStdString()},
          {"instanceId", tab.instanceId.toStdString()},
          {"pinned", tab.pinned}};
}

std::optional<ToolTabRef> toolTabRefFromJson(const Json& value) {
  if (!value.is_object() || !common::textOf(value, "id") || !common::textOf(value, "kind")) return std::nullopt;
  const QString id = *common::textOf(value, "id");
  const auto kind = desktopWindowKindFromName(*common::textOf(value, "kind"));
  if (id.isEmpty() || !kind) return std::nullopt;
  ToolTabRef tab{id, *kind, QStringLiteral("default"), common::isTrue(value, "pinned")};
  if (const auto instanceId = common::nonEmptyText(value, "instanceId")) tab.instanceId = *instanceId;
  return tab;
}

Json toJson(const ToolWindowGroup& group) {
  Json tabs = Json::array();
  for (const ToolTabRef& t : group.tabs()) tabs.push_back(toJson(t));
  Json json = {{"id", group.id().toStdString()},
               {"tabs", std::move(tabs)},
               {"activeTabId", group.activeTabId().toStdString()},
               {"bounds", groupRectToJson(group.bounds())},
               {"pinned", group.pinned()},
               {"displayId", group.displayId().toStdString()},
               {"revision", group.revision()}};
  if (group.expandedBounds()) json["expandedBounds"] = groupRectToJson(*group.expandedBounds());
  json["residentMode"] = group.residentMode();
  return json;
}

std::optional<ToolWindowGroup> toolWindowGroupFromJson(const Json& value) {
  if (!value.is_object() || !common::textOf(value, "id") || !common::textOf(value, "activeTabId")) return std::nullopt;
  const auto tabsValue = value.find("tabs");
  const auto boundsValue = value.find("bounds");
  const auto pinned = value.find("pinned");
  if (tabsValue == value.end() || !tabsValue->is_array() || boundsValue == value.end() || pinned == value.end() ||
      !pinned->is_boolean())
    return std::nullopt;
  const QString id = *common::textOf(value, "id");
  if (id.isEmpty()) return std::nullopt;
  std::vector<ToolTabRef> tabs;
  for (const Json& entry : *tabsValue) {
    if (auto tab = toolTabRefFromJson(entry)) tabs.push_back(std::move(*tab));
  }
  if (tabs.empty()) return std::nullopt;
  const auto bounds = groupRectFromJson(*boundsValue);
  if (!bounds) return std::nullopt;
  const auto revision = value.find("revision");
  // An active tab the tabs lack falls back on the first (copyWith's rule).
  return ToolWindowGroup::single(id, tabs.front(), *bounds, common::textOf(value, "displayId").value_or(QString()),
                                 pinned->get<bool>())
      .copyWith({.tabs = std::move(tabs),
                 .activeTabId = *common::textOf(value, "activeTabId"),
                 .expandedBounds = groupRectFromJson(value.value("expandedBounds", Json())),
                 .residentMode = common::isTrue(value, "residentMode"),
                 .revision = revision != value.end() && revision->is_number_integer() ? revision->get<std::int64_t>() : 0});
}

}  // namespace app
