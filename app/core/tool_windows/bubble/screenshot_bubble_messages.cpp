#include "app/core/tool_windows/bubble/screenshot_bubble_messages.h"

#include "common/json_fields.h"

namespace app {

using common::Json;

Json toJson(const ScreenshotBubbleAppearance& appearance) {
  Json paths = Json::array();
  for (const QString& p : appearance.customImagePaths()) paths.push_back(p.toStdString());
  return Json{{"selectedId", appearance.selectedId().toStdString()},
              {"showBorder", appearance.showBorder()},
              {"customImagePaths", paths}};
}

std::optional<ScreenshotBubbleAppearance> screenshotBubbleAppearanceFromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  QStringList paths;
  if (const auto it = value.find("customImagePaths"); it != value.end() && it->is_array()) {
    for (const Json& entry : *it) {
      if (entry.is_string()) paths.append(QString::fromStdString(entry.get<std::string>()));
    }
  }
  const auto selected = value.find("selectedId");
  const auto border = value.find("showBorder");
  return ScreenshotBubbleAppearance().copyWith(
      {.customImagePaths = paths,
       .selectedId = selected != value.end() && selected->is_string() ? QString::fromStdString(selected->get<std::string>())
                                                                      : QStringLiteral("logo"),
       .showBorder = !(border != value.end() && border->is_boolean() && !border->get<bool>())});
}

Json toJson(const ScreenshotBubbleShortcut& shortcut) {
  return Json{{"action", ScreenshotBubbleActionDetails::name(shortcut.action).toStdString()}, {"enabled", shortcut.enabled}};
}

std::optional<ScreenshotBubbleShortcut> screenshotBubbleShortcutFromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto it = value.find("action");
  if (it == value.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw common::JsonTypeError("action", "string", common::jsonTypeName(*it));
  const auto action = ScreenshotBubbleActionDetails::fromName(QString::fromStdString(it->get<std::string>()));
  if (!action) return std::nullopt;
  const auto enabled = value.find("enabled");
  return ScreenshotBubbleShortcut{*action, enabled != value.end() && enabled->is_boolean() && enabled->get<bool>()};
}

Json toJson(const ScreenshotBubbleConfig& config) {
  Json shortcuts = Json::array();
  for (const auto& s : config.shortcuts()) shortcuts.push_back(toJson(s));
  return Json{{"primaryAction", ScreenshotBubbleActionDetails::name(config.primaryAction()).toStdString()},
              {"shortcuts", shortcuts},
              {"appearance", toJson(config.appearance())},
              {"themeId", config.themeId().toStdString()}};
}

std::optional<ScreenshotBubbleConfig> screenshotBubbleConfigFromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto primary = ScreenshotBubbleActionDetails::fromName(common::textOf(value, "primaryAction"));
  if (!primary) return std::nullopt;
  if (*primary == ScreenshotBubbleAction::selectImage) primary = ScreenshotBubbleAction::capture;
  const auto list = value.find("shortcuts");
  if (list == value.end() || !list->is_array()) return std::nullopt;
  QList<ScreenshotBubbleShortcut> shortcuts;
  for (const Json& entry : *list) {
    if (auto s = screenshotBubbleShortcutFromJson(entry)) shortcuts.append(*s);
  }
  if (shortcuts.isEmpty()) return std::nullopt;
  const auto appearance = value.find("appearance");
  return ScreenshotBubbleConfig().copyWith(
      {.primaryAction = *primary,
       .shortcuts = shortcuts,
       .appearance = appearance == value.end()
                         ? ScreenshotBubbleAppearance()
                         : screenshotBubbleAppearanceFromJson(*appearance).value_or(ScreenshotBubbleAppearance()),
       .themeId = common::textOf(value, "themeId").value_or(QString())});
}

std::optional<ScreenshotBubbleConfig> screenshotBubbleConfigFrom(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  Json cleaned = value;
  if (auto list = cleaned.find("shortcuts"); list != cleaned.end() && list->is_array()) {
    Json kept = Json::array();
    for (const Json& entry : *list) {
      const bool textless = entry.is_object() && entry.contains("action") && !entry["action"].is_null() &&
                            !entry["action"].is_string();
      if (!textless) kept.push_back(entry);
    }
    *list = std::move(kept);
  }
  return screenshotBubbleConfigFromJson(cleaned);
}

ScreenshotBubbleActionRequest decodeScreenshotBubbleActionRequest(const Json& arguments) {
  return {ScreenshotBubbleActionDetails::fromName(common::textOf(arguments, "action"))};
}

Json encodeScreenshotBubbleActionRequest(const ScreenshotBubbleActionRequest& request) {
  if (!request.action) return Json::object();
  return Json{{"action", ScreenshotBubbleActionDetails::name(*request.action).toStdString()}};
}

ScreenshotBubbleConfigChange decodeScreenshotBubbleConfigChange(const Json& arguments) {
  return {screenshotBubbleConfigFrom(arguments)};
}

Json encodeScreenshotBubbleConfigChange(const ScreenshotBubbleConfigChange& change) {
  return change.config ? toJson(*change.config) : Json();
}

}  // namespace app
