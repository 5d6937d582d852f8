#pragma once
// What group windows and tool windows report to the main window: ready and failed starts, tab
// actions, pins, moves, bounds and hiding. Each request read once here; all are answered with null.

#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

#include "app/core/foundation/values/tool_input.h"
#include "app/core/tool_windows/groups/tool_window_group.h"
#include "common/json.h"

namespace app {

// "toolWindow.groupReady": the group as its window rendered it in its first frame. A report without
// "firstFrameRendered": true fails "TOOL_WINDOW_FIRST_FRAME_MISSING", one without a readable group
// "INVALID_TOOL_WINDOW_GROUP".
struct ToolWindowGroupReadyReport {
  ToolWindowGroup group;
};

// "toolWindow.groupInitFailed": the stage at which a group window gave up. Without text "groupId"
// and "stage" it fails "INVALID_TOOL_WINDOW_FAILURE".
struct ToolWindowGroupInitFailure {
  QString groupId;
  QString stage;
  std::optional<QString> errorCode;
};

// "toolWindow.groupActivateRequested" and "toolWindow.groupCloseTabRequested": a tab of a group. A
// missing or non-text id throws common::JsonTypeError.
struct ToolWindowTabRequest {
  QString groupId;
  QString tabId;
};

// "toolWindow.groupTabsReordered": the tabs of a group in their new order; nothing happens without both.
struct ToolWindowTabsReordered {
  std::optional<QString> groupId;
  std::optional<std::vector<QString>> tabIds;  // the texts of the list
};

// "toolWindow.groupDetachRequested": a tab dragged out at x, y (numbers, else common::JsonTypeError).
struct ToolWindowDetachRequest {
  QString groupId;
  QString tabId;
  double x = 0;
  double y = 0;
};

// "toolWindow.groupBoundsChanged": none without a text "groupId"; bounds that are not finite or of no
// positive size fail "INVALID_TOOL_WINDOW_BOUNDS".
struct ToolWindowBoundsReport {
  std::optional<QString> groupId;
  QRectF bounds;
  std::optional<QString> displayId;
  std::optional<bool> residentMode;
  std::optional<QRectF> expandedBounds;
};

// "toolWindow.groupMovePhase": a group window's move began or ended; another phase is none.
enum class ToolWindowMovePhase { started, ended };
struct ToolWindowMoveReport {
  std::optional<QString> groupId;
  std::optional<ToolWindowMovePhase> phase;
  std::optional<QRectF> bounds;
};

// "toolWindow.ready": a tool window outside a group is up, with its pin state.
struct ToolWindowReadyReport {
  std::optional<bool> pinned;
};

// "toolWindow.pinChanged": a group window names its group and sends it whole; a tool window outside
// a group sends the pin state only.
struct ToolWindowPinReport {
  std::optional<QString> groupId;
  std::optional<bool> pinned;
  std::optional<ToolWindowGroup> group;
};

// "toolWindow.tabPinChanged": a tab's own pin; nothing happens without all three.
struct ToolWindowTabPinReport {
  std::optional<QString> groupId;
  std::optional<QString> tabId;
  std::optional<bool> pinned;
};

// "toolWindow.hidden": a group window names its group; a tool window outside a group sends nothing.
struct ToolWindowHiddenReport {
  std::optional<QString> groupId;
};

// "toolWindow.openTarget": a tool window hands its input on to another tool. A transfer that is not
// readable fails "INVALID_TOOL_TRANSFER".
struct ToolWindowOpenTargetRequest {
  ToolTransfer transfer;
};
// The main window answers null; a refusal `{"accepted":false,"reason":...}` names why ("unknown"
// when it gives no reason).
struct ToolWindowOpenTargetReply {
  std::optional<QString> refusal;
};

ToolWindowGroupReadyReport decodeToolWindowGroupReadyReport(const common::Json& payload);
common::Json encodeToolWindowGroupReadyReport(const ToolWindowGroupReadyReport& report);
ToolWindowGroupInitFailure decodeToolWindowGroupInitFailure(const common::Json& payload);
common::Json encodeToolWindowGroupInitFailure(const ToolWindowGroupInitFailure& failure);
ToolWindowTabRequest decodeToolWindowTabRequest(const common::Json& payload);
common::Json encodeToolWindowTabRequest(const ToolWindowTabRequest& request);
ToolWindowTabsReordered decodeToolWindowTabsReordered(const common::Json& payload);
common::Json encodeToolWindowTabsReordered(const ToolWindowTabsReordered& report);
ToolWindowDetachRequest decodeToolWindowDetachRequest(const common::Json& payload);
common::Json encodeToolWindowDetachRequest(const ToolWindowDetachRequest& request);
ToolWindowBoundsReport decodeToolWindowBoundsReport(const common::Json& payload);
common::Json encodeToolWindowBoundsReport(const ToolWindowBoundsReport& report);
ToolWindowMoveReport decodeToolWindowMoveReport(const common::Json& payload);
common::Json encodeToolWindowMoveReport(const ToolWindowMoveReport& report);
ToolWindowReadyReport decodeToolWindowReadyReport(const common::Json& payload);
common::Json encodeToolWindowReadyReport(const ToolWindowReadyReport& report);
ToolWindowPinReport decodeToolWindowPinReport(const common::Json& payload);
common::Json encodeToolWindowPinReport(const ToolWindowPinReport& report);
ToolWindowTabPinReport decodeToolWindowTabPinReport(const common::Json& payload);
common::Json encodeToolWindowTabPinReport(const ToolWindowTabPinReport& report);
ToolWindowHiddenReport decodeToolWindowHiddenReport(const common::Json& payload);
common::Json encodeToolWindowHiddenReport(const ToolWindowHiddenReport& report);
ToolWindowOpenTargetRequest decodeToolWindowOpenTargetRequest(const common::Json& payload);
common::Json encodeToolWindowOpenTargetRequest(const ToolWindowOpenTargetRequest& request);
ToolWindowOpenTargetReply decodeToolWindowOpenTargetReply(const common::Json& reply);
common::Json encodeToolWindowOpenTargetReply(const ToolWindowOpenTargetReply& reply);

}  // namespace app
