#pragma once

#include "app/core/tool_windows/coordinator/tool_window_appearance.h"
#include "common/json.h"

namespace app {

// The tool-window appearance as the launch payload and "toolWindow.appearanceChanged" carry it.

// {"transparencyEnabled", "opacity"}, the opacity clamped.
common::Json toJson(const ToolWindowAppearance& appearance);
// The default value unless a map with a bool "transparencyEnabled" and a finite number "opacity".
ToolWindowAppearance toolWindowAppearanceFromJson(const common::Json& value);
// Applies the decoded value in every case; false when the value was not a well-formed appearance.
bool applyToolWindowAppearanceJson(ToolWindowAppearanceController& controller, const common::Json& value);

// "toolWindow.appearanceChanged": the appearance every tool window takes (the default when unreadable).
struct ToolWindowAppearanceChange {
  ToolWindowAppearance appearance;
};
ToolWindowAppearanceChange decodeToolWindowAppearanceChange(const common::Json& payload);
common::Json encodeToolWindowAppearanceChange(const ToolWindowAppearanceChange& change);

}  // namespace app
