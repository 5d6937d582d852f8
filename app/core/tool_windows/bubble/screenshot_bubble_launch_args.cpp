#include "app/core/tool_windows/bubble/screenshot_bubble_launch_args.h"

namespace app {

using common::Json;

QString ScreenshotBubbleLaunchArgs::encode() const {
  const Json text = {{"windowType", "screenshotBubble"}, {"mainWindowId", mainWindowId.toStdString()}, {"config", config.toJson()}};
  return QString::fromStdString(common::writeJson(text));
}

std::optional<ScreenshotBubbleConfig> ScreenshotBubbleLaunchArgs::configFrom(const Json& value) {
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
  return ScreenshotBubbleConfig::fromJson(cleaned);
}

std::optional<ScreenshotBubbleLaunchArgs> ScreenshotBubbleLaunchArgs::tryParse(const QString& launchText) {
  const QString trimmed = launchText.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const std::optional<Json> parsed = common::parseJson(trimmed.toStdString());
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto type = parsed->find("windowType");
  const auto mainId = parsed->find("mainWindowId");
  if (type == parsed->end() || *type != "screenshotBubble") return std::nullopt;
  if (mainId == parsed->end() || !mainId->is_string() || mainId->get<std::string>().empty()) return std::nullopt;
  return ScreenshotBubbleLaunchArgs{QString::fromStdString(mainId->get<std::string>()),
                                    configFrom(parsed->value("config", Json())).value_or(ScreenshotBubbleConfig())};
}

}  // namespace app
