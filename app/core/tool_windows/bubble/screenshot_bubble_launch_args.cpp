#include "app/core/tool_windows/bubble/screenshot_bubble_launch_args.h"

#include "app/core/tool_windows/bubble/screenshot_bubble_messages.h"

namespace app {

using common::Json;

QString ScreenshotBubbleLaunchArgs::encode() const {
  const Json text = {{"windowType", "screenshotBubble"}, {"mainWindowId", mainWindowId.toStdString()}, {"config", toJson(config)}};
  return QString::fromStdString(common::writeJson(text));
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
                                    screenshotBubbleConfigFrom(parsed->value("config", Json())).value_or(ScreenshotBubbleConfig())};
}

}  // namespace app
