#pragma once
// What the main window asks of a group window (and of a tool window outside a group): show, hide,
// keep pinned, say whether it is visible, go, preview a merge, hear that a capture was cancelled.
// The requests of the first five carry nothing; each is read once here.

#include <QRectF>
#include <QString>

#include <optional>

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

ToolWindowVisibility decodeToolWindowVisibility(const common::Json& reply);
common::Json encodeToolWindowVisibility(const ToolWindowVisibility& reply);
ToolWindowHideReply decodeToolWindowHideReply(const common::Json& reply);
common::Json encodeToolWindowHideReply(const ToolWindowHideReply& reply);
ToolWindowMergePreview decodeToolWindowMergePreview(const common::Json& payload);
common::Json encodeToolWindowMergePreview(const ToolWindowMergePreview& preview);
ToolWindowCaptureCancelled decodeToolWindowCaptureCancelled(const common::Json& payload);
common::Json encodeToolWindowCaptureCancelled(const ToolWindowCaptureCancelled& cancelled);

}  // namespace app
