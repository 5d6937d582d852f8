#include "app/core/agent/visual/ai_agent_cancel_message.h"

#include <optional>

#include "app/core/agent/agent_messages.h"
#include "app/core/foundation/messaging/typed_handler.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

QCoro::Task<AgentCancelReply> cancelAgentTask(AgentCancelTargets targets, AgentCancelRequest request) {
  if (targets.cancelCapture) targets.cancelCapture();
  if (const std::optional<QString>& id = request.ocrRequestId) {
    if (targets.cancelOcr) co_await targets.cancelOcr(*id);
    if (targets.restoreWindow) co_await targets.restoreWindow(DesktopWindowKind::ocr);
  }
  if (const std::optional<QString>& id = request.translationRequestId) {
    if (targets.cancelTranslation) co_await targets.cancelTranslation(*id);
    if (targets.restoreWindow) co_await targets.restoreWindow(DesktopWindowKind::translation);
  }
  co_return AgentCancelReply{};
}

}  // namespace

AgentCancelRequest decodeAgentCancelRequest(const Json& payload) {
  return {.reason = common::textOf(payload, "reason"),
          .ocrRequestId = common::nonEmptyText(payload, "ocrRequestId"),
          .translationRequestId = common::nonEmptyText(payload, "translationRequestId")};
}

Json encodeAgentCancelRequest(const AgentCancelRequest& request) {
  Json payload = Json::object();
  if (request.reason) payload["reason"] = request.reason->toStdString();
  if (request.ocrRequestId) payload["ocrRequestId"] = request.ocrRequestId->toStdString();
  if (request.translationRequestId) payload["translationRequestId"] = request.translationRequestId->toStdString();
  return payload;
}

AgentCancelReply decodeAgentCancelReply(const Json& reply) {
  return {.cancelled = common::boolOf(reply, "cancelled").value_or(false)};
}

Json encodeAgentCancelReply(const AgentCancelReply& reply) {
  Json out = Json::object();
  out["cancelled"] = reply.cancelled;
  return out;
}

void reserveAgentCancelMessage(MessageRegistry& registry) {
  registry.reserve(kAgentTaskCancelRequested, MessageRegistry::failWith("AGENT_CANCEL_UNAVAILABLE"));
}

void registerAgentCancelMessage(MessageRegistry& registry, AgentCancelTargets targets) {
  registry.add(kAgentTaskCancel, [targets = std::move(targets)](AgentCancelRequest request) {
    return cancelAgentTask(targets, std::move(request));
  });
}

}  // namespace app
