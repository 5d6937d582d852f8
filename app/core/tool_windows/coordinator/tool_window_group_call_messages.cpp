#include "app/core/tool_windows/coordinator/tool_window_group_call_messages.h"

#include "app/core/tool_windows/groups/tool_window_group_messages.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

ToolWindowVisibility decodeToolWindowVisibility(const Json& reply) {
  return {common::boolOf(reply, "visible"), common::boolOf(reply, "alwaysOnTop")};
}

Json encodeToolWindowVisibility(const ToolWindowVisibility& reply) {
  Json out = Json::object();
  if (reply.visible) out["visible"] = *reply.visible;
  if (reply.alwaysOnTop) out["alwaysOnTop"] = *reply.alwaysOnTop;
  return out;
}

ToolWindowHideReply decodeToolWindowHideReply(const Json& reply) { return {common::boolOf(reply, "hidden")}; }

Json encodeToolWindowHideReply(const ToolWindowHideReply& reply) {
  Json out = Json::object();
  if (reply.hidden) out["hidden"] = *reply.hidden;
  return out;
}

ToolWindowMergePreview decodeToolWindowMergePreview(const Json& payload) {
  return {common::boolOf(payload, "visible"), groupRectFromJson(common::memberOrNull(payload, "snapBounds"))};
}

Json encodeToolWindowMergePreview(const ToolWindowMergePreview& preview) {
  Json out = Json::object();
  if (preview.visible) out["visible"] = *preview.visible;
  if (preview.snapBounds) out["snapBounds"] = groupRectToJson(*preview.snapBounds);
  return out;
}

ToolWindowCaptureCancelled decodeToolWindowCaptureCancelled(const Json& payload) {
  return {common::textOf(payload, "reason").value_or(QString())};
}

Json encodeToolWindowCaptureCancelled(const ToolWindowCaptureCancelled& cancelled) {
  return Json{{"reason", cancelled.reason.toStdString()}};
}

}  // namespace app
