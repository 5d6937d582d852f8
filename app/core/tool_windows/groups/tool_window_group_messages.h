#pragma once

#include <QRectF>

#include <optional>

#include "app/core/tool_windows/groups/tool_window_group.h"
#include "common/json.h"

namespace app {

// Groups and their tabs as the group windows' messages, launch texts and the stored groups carry them.

// {"left", "top", "width", "height"} of a frame in logical desktop coordinates.
common::Json groupRectToJson(const QRectF& rect);
// None unless the four are numbers, all finite, with width and height above 0.
std::optional<QRectF> groupRectFromJson(const common::Json& value);

common::Json toJson(const ToolTabRef& tab);
// None without a non-empty "id" and a known "kind"; a blank "instanceId" is "default".
std::optional<ToolTabRef> toolTabRefFromJson(const common::Json& value);

common::Json toJson(const ToolWindowGroup& group);
// None without an "id", an "activeTabId", a readable tab, readable "bounds" and a boolean "pinned".
std::optional<ToolWindowGroup> toolWindowGroupFromJson(const common::Json& value);

}  // namespace app
