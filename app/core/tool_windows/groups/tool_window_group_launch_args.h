#pragma once

#include <QString>

#include <optional>

#include "app/core/foundation/values/desktop_window_kind.h"
#include "app/core/tool_windows/groups/tool_window_group.h"
#include "common/json.h"

namespace app {

// What a new group-window engine starts with; its text form is the engine's launch text.
struct ToolWindowGroupLaunchArgs {
  QString mainWindowId;
  ToolWindowGroup group;
  common::Json payload = common::Json::object();  // appearance, theme, "snapshots" by tab id

  QString encode() const;
  // None for anything but a "toolGroup" text with a main window id and a readable group.
  static std::optional<ToolWindowGroupLaunchArgs> tryParse(const QString& launchText);
};

// What a group window gives each tool page it builds.
struct DesktopWindowLaunchArgs {
  DesktopWindowKind kind;
  QString mainWindowId;
  common::Json payload = common::Json::object();
};

}  // namespace app
