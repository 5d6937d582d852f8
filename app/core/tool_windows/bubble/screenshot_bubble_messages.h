#pragma once

#include <optional>

#include "app/core/foundation/messaging/message.h"
#include "app/core/tool_windows/bubble/screenshot_bubble_config.h"
#include "common/json.h"

namespace app {

// The bubble's configuration as its messages, its launch text and its stored preference carry it.

common::Json toJson(const ScreenshotBubbleAppearance& appearance);
// Never fails on a map: each entry falls back on its own; none for anything else.
std::optional<ScreenshotBubbleAppearance> screenshotBubbleAppearanceFromJson(const common::Json& value);

common::Json toJson(const ScreenshotBubbleShortcut& shortcut);
// nullopt unless a map whose "action" names an action; an "action" that is not a text throws
// common::JsonTypeError.
std::optional<ScreenshotBubbleShortcut> screenshotBubbleShortcutFromJson(const common::Json& value);

common::Json toJson(const ScreenshotBubbleConfig& config);
// Throws common::JsonTypeError for a shortcut "action" that is not a text.
std::optional<ScreenshotBubbleConfig> screenshotBubbleConfigFromJson(const common::Json& value);

// The configuration of a bubble message or launch text. A shortcut whose action is not a text
// counts as one with an unknown action name: such a value never stops the bubble from starting.
std::optional<ScreenshotBubbleConfig> screenshotBubbleConfigFrom(const common::Json& value);

// "screenshotBubble.actionRequested": a button of the bubble; an unknown or missing name is none.
struct ScreenshotBubbleActionRequest {
  std::optional<ScreenshotBubbleAction> action;
};
ScreenshotBubbleActionRequest decodeScreenshotBubbleActionRequest(const common::Json& arguments);
common::Json encodeScreenshotBubbleActionRequest(const ScreenshotBubbleActionRequest& request);

// "screenshotBubble.configChanged": the configuration read as screenshotBubbleConfigFrom reads it
// (none when unreadable).
struct ScreenshotBubbleConfigChange {
  std::optional<ScreenshotBubbleConfig> config;
};
ScreenshotBubbleConfigChange decodeScreenshotBubbleConfigChange(const common::Json& arguments);
// The configuration's map; null without one.
common::Json encodeScreenshotBubbleConfigChange(const ScreenshotBubbleConfigChange& change);

}  // namespace app
