#include "app/core/tool_windows/coordinator/tool_window_report_messages.h"

#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/tool_windows/groups/tool_window_group_messages.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

[[noreturn]] void fail(const char* code, const QString& message = {}) { throw ChannelError(QString::fromLatin1(code), message); }

void putText(Json& out, const char* key, const std::optional<QString>& text) {
  if (text) out[key] = text->toStdString();
}

void putFlag(Json& out, const char* key, const std::optional<bool>& flag) {
  if (flag) out[key] = *flag;
}

void putRect(Json& out, const char* key, const std::optional<QRectF>& rect) {
  if (rect) out[key] = groupRectToJson(*rect);
}

Json textsToJson(const std::vector<QString>& texts) {
  Json out = Json::array();
  for (const QString& text : texts) out.push_back(text.toStdString());
  return out;
}

std::optional<ToolWindowMovePhase> movePhaseOf(const std::optional<QString>& name) {
  if (name == QLatin1String("started")) return ToolWindowMovePhase::started;
  if (name == QLatin1String("ended")) return ToolWindowMovePhase::ended;
  return std::nullopt;
}

const char* movePhaseName(ToolWindowMovePhase phase) { return phase == ToolWindowMovePhase::started ? "started" : "ended"; }

}  // namespace

ToolWindowGroupReadyReport decodeToolWindowGroupReadyReport(const Json& payload) {
  if (common::memberOrNull(payload, "firstFrameRendered") != true) fail("TOOL_WINDOW_FIRST_FRAME_MISSING");
  std::optional<ToolWindowGroup> group = toolWindowGroupFromJson(common::memberOrNull(payload, "group"));
  if (!group) fail("INVALID_TOOL_WINDOW_GROUP");
  return {std::move(*group)};
}

Json encodeToolWindowGroupReadyReport(const ToolWindowGroupReadyReport& report) {
  return Json{{"group", toJson(report.group)}, {"firstFrameRendered", true}};
}

ToolWindowGroupInitFailure decodeToolWindowGroupInitFailure(const Json& payload) {
  const std::optional<QString> groupId = common::textOf(payload, "groupId");
  const std::optional<QString> stage = common::textOf(payload, "stage");
  if (!groupId || !stage) fail("INVALID_TOOL_WINDOW_FAILURE");
  return {*groupId, *stage, common::textOf(payload, "errorCode")};
}

Json encodeToolWindowGroupInitFailure(const ToolWindowGroupInitFailure& failure) {
  Json out = {{"groupId", failure.groupId.toStdString()}, {"stage", failure.stage.toStdString()}};
  putText(out, "errorCode", failure.errorCode);
  return out;
}

ToolWindowTabRequest decodeToolWindowTabRequest(const Json& payload) {
  QString groupId = common::readText(payload, "groupId");
  return {std::move(groupId), common::readText(payload, "tabId")};
}

Json encodeToolWindowTabRequest(const ToolWindowTabRequest& request) {
  return Json{{"groupId", request.groupId.toStdString()}, {"tabId", request.tabId.toStdString()}};
}

ToolWindowTabsReordered decodeToolWindowTabsReordered(const Json& payload) {
  ToolWindowTabsReordered report{common::textOf(payload, "groupId"), std::nullopt};
  if (const auto ids = payload.find("tabIds"); ids != payload.end() && ids->is_array())
    report.tabIds = common::textElements(payload, "tabIds");
  return report;
}

Json encodeToolWindowTabsReordered(const ToolWindowTabsReordered& report) {
  Json out = Json::object();
  putText(out, "groupId", report.groupId);
  if (report.tabIds) out["tabIds"] = textsToJson(*report.tabIds);
  return out;
}

ToolWindowDetachRequest decodeToolWindowDetachRequest(const Json& payload) {
  ToolWindowDetachRequest request;
  request.groupId = common::readText(payload, "groupId");
  request.tabId = common::readText(payload, "tabId");
  request.x = common::readDouble(payload, "x");
  request.y = common::readDouble(payload, "y");
  return request;
}

Json encodeToolWindowDetachRequest(const ToolWindowDetachRequest& request) {
  return Json{{"groupId", request.groupId.toStdString()}, {"tabId", request.tabId.toStdString()}, {"x", request.x},
              {"y", request.y}};
}

ToolWindowBoundsReport decodeToolWindowBoundsReport(const Json& payload) {
  ToolWindowBoundsReport report;
  report.groupId = common::textOf(payload, "groupId");
  if (!report.groupId) return report;
  const std::optional<QRectF> bounds = groupRectFromJson(common::memberOrNull(payload, "bounds"));
  if (!bounds) fail("INVALID_TOOL_WINDOW_BOUNDS", QStringLiteral("bounds need finite numbers and a positive size"));
  report.bounds = *bounds;
  report.displayId = common::textOf(payload, "displayId");
  report.residentMode = common::boolOf(payload, "residentMode");
  report.expandedBounds = groupRectFromJson(common::memberOrNull(payload, "expandedBounds"));
  return report;
}

Json encodeToolWindowBoundsReport(const ToolWindowBoundsReport& report) {
  Json out = Json::object();
  if (!report.groupId) return out;
  out["groupId"] = report.groupId->toStdString();
  out["bounds"] = groupRectToJson(report.bounds);
  putText(out, "displayId", report.displayId);
  putFlag(out, "residentMode", report.residentMode);
  putRect(out, "expandedBounds", report.expandedBounds);
  return out;
}

ToolWindowMoveReport decodeToolWindowMoveReport(const Json& payload) {
  return {common::textOf(payload, "groupId"), movePhaseOf(common::textOf(payload, "phase")),
          groupRectFromJson(common::memberOrNull(payload, "bounds"))};
}

Json encodeToolWindowMoveReport(const ToolWindowMoveReport& report) {
  Json out = Json::object();
  putText(out, "groupId", report.groupId);
  if (report.phase) out["phase"] = movePhaseName(*report.phase);
  putRect(out, "bounds", report.bounds);
  return out;
}

ToolWindowReadyReport decodeToolWindowReadyReport(const Json& payload) { return {common::boolOf(payload, "pinned")}; }

Json encodeToolWindowReadyReport(const ToolWindowReadyReport& report) {
  Json out = Json::object();
  putFlag(out, "pinned", report.pinned);
  return out;
}

ToolWindowPinReport decodeToolWindowPinReport(const Json& payload) {
  return {common::textOf(payload, "groupId"), common::boolOf(payload, "pinned"),
          toolWindowGroupFromJson(common::memberOrNull(payload, "group"))};
}

Json encodeToolWindowPinReport(const ToolWindowPinReport& report) {
  Json out = Json::object();
  putText(out, "groupId", report.groupId);
  putFlag(out, "pinned", report.pinned);
  if (report.group) out["group"] = toJson(*report.group);
  return out;
}

ToolWindowTabPinReport decodeToolWindowTabPinReport(const Json& payload) {
  return {common::textOf(payload, "groupId"), common::textOf(payload, "tabId"), common::boolOf(payload, "pinned")};
}

Json encodeToolWindowTabPinReport(const ToolWindowTabPinReport& report) {
  Json out = Json::object();
  putText(out, "groupId", report.groupId);
  putText(out, "tabId", report.tabId);
  putFlag(out, "pinned", report.pinned);
  return out;
}

ToolWindowHiddenReport decodeToolWindowHiddenReport(const Json& payload) { return {common::textOf(payload, "groupId")}; }

Json encodeToolWindowHiddenReport(const ToolWindowHiddenReport& report) {
  Json out = Json::object();
  putText(out, "groupId", report.groupId);
  return out;
}

ToolWindowOpenTargetRequest decodeToolWindowOpenTargetRequest(const Json& payload) {
  std::optional<ToolTransfer> transfer = toolTransferFromJson(common::memberOrNull(payload, "transfer"));
  if (!transfer) fail("INVALID_TOOL_TRANSFER", QStringLiteral("the transfer is not readable"));
  return {std::move(*transfer)};
}

Json encodeToolWindowOpenTargetRequest(const ToolWindowOpenTargetRequest& request) {
  return Json{{"transfer", toJson(request.transfer)}};
}

ToolWindowOpenTargetReply decodeToolWindowOpenTargetReply(const Json& reply) {
  if (common::boolOf(reply, "accepted") != false) return {};
  return {common::nonEmptyText(reply, "reason").value_or(QStringLiteral("unknown"))};
}

Json encodeToolWindowOpenTargetReply(const ToolWindowOpenTargetReply& reply) {
  if (!reply.refusal) return Json();
  return Json{{"accepted", false}, {"reason", reply.refusal->toStdString()}};
}

}  // namespace app
