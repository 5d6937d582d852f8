#include "app/core/tool_windows/groups/tool_window_group_merge.h"

#include <algorithm>

#include "app/core/tool_windows/groups/tool_window_geometry.h"

namespace app {

namespace {

bool hasKind(const std::vector<ToolTabRef>& tabs, DesktopWindowKind kind) {
  return std::any_of(tabs.begin(), tabs.end(), [kind](const ToolTabRef& t) { return t.kind == kind; });
}

}  // namespace

std::vector<ToolTabRef> tabsToMerge(const std::vector<ToolTabRef>& keeper, const std::vector<ToolTabRef>& taken,
                                    const std::vector<ToolTabRef>& candidates) {
  std::vector<ToolTabRef> result;
  for (const ToolTabRef& tab : candidates) {
    if (!hasKind(keeper, tab.kind) && !hasKind(taken, tab.kind) && !hasKind(result, tab.kind)) result.push_back(tab);
  }
  return result;
}

ToolWindowGroup buildMergedPrimaryGroup(const ToolWindowGroup& keeper, const std::vector<ToolTabRef>& moved, bool pinned,
                                        const std::optional<QString>& activeTabId) {
  std::vector<ToolTabRef> tabs = keeper.tabs();
  tabs.insert(tabs.end(), moved.begin(), moved.end());
  std::vector<DesktopWindowKind> kinds;
  for (const ToolTabRef& tab : tabs) kinds.push_back(tab.kind);
  const QRectF base = keeper.expandedBounds().value_or(keeper.bounds());
  const QRectF frame(base.topLeft(), clampToolGroupSize(base.size(), kinds));
  ToolWindowGroup::Changes changes{.tabs = std::move(tabs), .bounds = frame, .pinned = keeper.pinned() || pinned,
                                   .residentMode = false, .revision = keeper.revision() + 1};
  // An id that no merged tab has falls back to the first tab (copyWith's rule).
  if (activeTabId) changes.activeTabId = *activeTabId;
  if (keeper.expandedBounds()) changes.expandedBounds = frame;
  return keeper.copyWith(std::move(changes));
}

}  // namespace app
