#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "app/core/tool_windows/groups/tool_window_group.h"

namespace app {

// The tabs of `candidates`, in order, whose kind neither `keeper` nor `taken` nor an earlier
// candidate has: a group holds one tab per kind.
std::vector<ToolTabRef> tabsToMerge(const std::vector<ToolTabRef>& keeper, const std::vector<ToolTabRef>& taken,
                                    const std::vector<ToolTabRef>& candidates);

// The keeper with `moved` appended: pinned when it or `pinned` is; its expanded frame (else its
// frame) clamped to the tabs' sizes; `activeTabId` active when a tab has it (none keeps the
// keeper's); not resident; revision + 1.
ToolWindowGroup buildMergedPrimaryGroup(const ToolWindowGroup& keeper, const std::vector<ToolTabRef>& moved, bool pinned,
                                        const std::optional<QString>& activeTabId);

}  // namespace app
