#include "app/core/tool_windows/coordinator/tool_window_group_call_messages.h"

#include "app/core/foundation/channel/channel_error.h"
#include "app/core/tool_windows/groups/tool_window_group_messages.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

ToolWindowGroupApplyState decodeToolWindowGroupApplyState(const Json& payload) {
  std::optional<ToolWindowGroup> group = toolWindowGroupFromJson(common::memberOrNull(payload, "group"));
  if (!group)
    throw ChannelError(QStringLiteral("INVALID_TOOL_WINDOW_GROUP"), QStringLiteral("the group record cannot be read"));
  std::optional<Json> snapshots;
  if (const Json* given = common::memberOf(payload, "snapshots")) snapshots = *given;
  return {std::move(*group), std::move(snapshots)};
}

Json encodeToolWindowGroupApplyState(const ToolWindowGroupApplyState& request) {
  Json out = {{"group", toJson(request.group)}};
  if (request.snapshots) out["snapshots"] = *request.snapshots;
  return out;
}

ToolWindowGroupApplied decodeToolWindowGroupApplied(const Json& reply) {
  std::optional<std::int64_t> revision;
  if (const Json* given = common::memberOf(reply, "revision"); given && given->is_number_integer())
    revision = given->get<std::int64_t>();
  return {common::boolOf(reply, "applied"), revision};
}

Json encodeToolWindowGroupApplied(const ToolWindowGroupApplied& reply) {
  Json out = Json::object();
  if (reply.applied) out["applied"] = *reply.applied;
  if (reply.revision) out["revision"] = *reply.revision;
  return out;
}

ToolWindowGroupSnapshotRequest decodeToolWindowGroupSnapshotRequest(const Json& payload) {
  const Json* ids = common::arrayOf(payload, "tabIds");
  if (!ids) return {};
  std::vector<QString> tabIds;
  for (const Json& id : *ids)
    if (id.is_string()) tabIds.push_back(QString::fromStdString(id.get<std::string>()));
  return {std::move(tabIds)};
}

Json encodeToolWindowGroupSnapshotRequest(const ToolWindowGroupSnapshotRequest& request) {
  Json out = Json::object();
  if (!request.tabIds) return out;
  Json ids = Json::array();
  for (const QString& id : *request.tabIds) ids.push_back(id.toStdString());
  out["tabIds"] = std::move(ids);
  return out;
}

ToolWindowGroupSnapshots decodeToolWindowGroupSnapshots(const Json& reply) {
  ToolWindowGroupSnapshots out;
  const Json* snapshots = common::objectOf(reply, "snapshots");
  if (!snapshots) return out;
  for (const auto& [id, state] : snapshots->items())
    out.snapshots.emplace_back(QString::fromStdString(id), state.is_object() ? state : Json::object());
  return out;
}

Json encodeToolWindowGroupSnapshots(const ToolWindowGroupSnapshots& reply) {
  Json snapshots = Json::object();
  for (const auto& [id, state] : reply.snapshots) snapshots[id.toStdString()] = state;
  return Json{{"snapshots", std::move(snapshots)}};
}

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
