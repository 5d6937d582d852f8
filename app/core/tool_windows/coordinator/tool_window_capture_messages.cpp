#include "app/core/tool_windows/coordinator/tool_window_capture_messages.h"

#include "app/core/capture/capture_display_topology_wire.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_capture_failure.h"
#include "app/core/tool_windows/coordinator/tool_window_capture_hand_off.h"
#include "app/core/tool_windows/tool_windows_messages.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

ToolWindowCaptureRequest decodeToolWindowCaptureRequest(const Json& payload) {
  return {.groupId = common::textOf(payload, "groupId"),
          .source = common::textOf(payload, "source"),
          .requesterTag = common::nonEmptyText(payload, ToolWindowCaptureHandOff::kRequesterTagKey)};
}

Json encodeToolWindowCaptureRequest(const ToolWindowCaptureRequest& request) {
  Json out = Json::object();
  if (request.groupId) out["groupId"] = request.groupId->toStdString();
  if (request.source) out["source"] = request.source->toStdString();
  if (request.requesterTag) out[ToolWindowCaptureHandOff::kRequesterTagKey] = request.requesterTag->toStdString();
  return out;
}

ToolWindowCaptureReply decodeToolWindowCaptureReply(const Json& reply) {
  if (!reply.is_object()) return {false, QStringLiteral("capture_response_missing")};
  const std::optional<bool> accepted = common::boolOf(reply, "accepted");
  if (!accepted) return {false, QStringLiteral("capture_response_invalid")};
  if (*accepted) return {};
  return {false, common::nonEmptyText(reply, "reason").value_or(QStringLiteral("capture_rejected"))};
}

Json encodeToolWindowCaptureReply(const ToolWindowCaptureReply& reply) {
  if (reply.accepted) return Json{{"accepted", true}};
  return Json{{"accepted", false}, {"reason", reply.reason.toStdString()}};
}

CaptureDisplayTopologyReply captureDisplayTopologyAnswer(Json hostAnswer) { return {std::nullopt, std::move(hostAnswer)}; }

CaptureDisplayTopologyReply decodeCaptureDisplayTopologyReply(const Json& reply) {
  return {captureDisplayTopologyOfReply(reply), reply};
}

Json encodeCaptureDisplayTopologyReply(const CaptureDisplayTopologyReply& reply) { return reply.wireMap; }

void addToolWindowCaptureMessages(MessageRegistry& registry, ToolWindowCaptureHandOff& handOff) {
  registry.add(kToolWindowRequestCaptureMessage,
               [&handOff](ToolWindowCaptureRequest request, MessageContext call) -> QCoro::Task<ToolWindowCaptureReply> {
                 const std::optional<QString> refusal = co_await handOff.requestFromToolWindow(
                     desktopWindowKindFromName(call.kind).value_or(DesktopWindowKind::ocr), std::move(request.requesterTag));
                 if (!refusal) co_return ToolWindowCaptureReply{};
                 co_return ToolWindowCaptureReply{false, *refusal};
               });
}

void throwIfToolWindowCaptureRejected(const ToolWindowCaptureReply& reply) {
  if (!reply.accepted) throw ToolWindowCaptureRejected(reply.reason);
}

}  // namespace app
