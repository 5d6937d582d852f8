#pragma once
// What the main window asks of a group window (and of a tool window outside a group): show, hide,
// keep pinned, say whether it is visible, go, preview a merge, hear that a capture was cancelled,
// take a group's state, give its tools' states. The requests of the first five carry nothing; each
// is read once here.

#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "app/core/tool_windows/groups/tool_window_group.h"
#include "common/json.h"

namespace app {

// The reply of "toolWindow.groupPresent", "toolWindow.groupEnsurePinned" and
// "toolWindow.groupVisibilityRequested": {"visible", "alwaysOnTop"} ("visible" alone from a group
// window that went while it showed). A value that is no flag is none.
struct ToolWindowVisibility {
  std::optional<bool> visible;
  std::optional<bool> alwaysOnTop;
};

// The reply of "toolWindow.groupHide" and "toolWindow.groupDestroy": {"hidden"}.
struct ToolWindowHideReply {
  std::optional<bool> hidden;
};

// "toolWindow.groupMergePreview": shows or clears the merge preview; the moving group's window
// also gets the bounds it would snap to.
struct ToolWindowMergePreview {
  std::optional<bool> visible;
  std::optional<QRectF> snapBounds;
};

// "toolWindow.captureCancelled": the AI chat's capture ended without a picture.
struct ToolWindowCaptureCancelled {
  QString reason;
};

// "toolWindow.groupApplyState": the group the window shows from now on, and the states its tools
// take first by tab id (the tools' own maps, each read by its tool). A group record that does not
// read fails "INVALID_TOOL_WINDOW_GROUP".
struct ToolWindowGroupApplyState {
  ToolWindowGroup group;
  std::optional<common::Json> snapshots;
};
// Its reply: {"applied", "revision"} (a window that refused says "applied" alone).
struct ToolWindowGroupApplied {
  std::optional<bool> applied;
  std::optional<std::int64_t> revision;
};

// "toolWindow.groupSnapshotRequested": the states of the tools of these tabs; every tab's when the
// request names no list.
struct ToolWindowGroupSnapshotRequest {
  std::optional<std::vector<QString>> tabIds;  // the texts of the list
};
// Its reply: each tool state by tab id, in the window's order; a reply without a map of them gives
// none, and a state that is no map reads as an empty one.
struct ToolWindowGroupSnapshots {
  std::vector<std::pair<QString, common::Json>> snapshots;
};

ToolWindowGroupApplyState decodeToolWindowGroupApplyState(const common::Json& payload);
common::Json encodeToolWindowGroupApplyState(const ToolWindowGroupApplyState& request);
ToolWindowGroupApplied decodeToolWindowGroupApplied(const common::Json& reply);
common::Json encodeToolWindowGroupApplied(const ToolWindowGroupApplied& reply);
ToolWindowGroupSnapshotRequest decodeToolWindowGroupSnapshotRequest(const common::Json& payload);
common::Json encodeToolWindowGroupSnapshotRequest(const ToolWindowGroupSnapshotRequest& request);
ToolWindowGroupSnapshots decodeToolWindowGroupSnapshots(const common::Json& reply);
common::Json encodeToolWindowGroupSnapshots(const ToolWindowGroupSnapshots& reply);
ToolWindowVisibility decodeToolWindowVisibility(const common::Json& reply);
common::Json encodeToolWindowVisibility(const ToolWindowVisibility& reply);
ToolWindowHideReply decodeToolWindowHideReply(const common::Json& reply);
common::Json encodeToolWindowHideReply(const ToolWindowHideReply& reply);
ToolWindowMergePreview decodeToolWindowMergePreview(const common::Json& payload);
common::Json encodeToolWindowMergePreview(const ToolWindowMergePreview& preview);
ToolWindowCaptureCancelled decodeToolWindowCaptureCancelled(const common::Json& payload);
common::Json encodeToolWindowCaptureCancelled(const ToolWindowCaptureCancelled& cancelled);

}  // namespace app
