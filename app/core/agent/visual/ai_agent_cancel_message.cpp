#include "app/core/agent/visual/ai_agent_cancel_message.h"

#include <optional>

#include "app/core/agent/agent_message_names.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {


QCoro::Task<Json> cancelAgentTask(AgentCancelTargets targets, Json payload) {
  if (targets.cancelCapture) targets.cancelCapture();
  if (const auto id = common::nonEmptyText(payload, "ocrRequestId")) {
    if (targets.cancelOcr) co_await targets.cancelOcr(*id);
    if (targets.restoreWindow) co_await targets.restoreWindow(DesktopWindowKind::ocr);
  }
  if (const auto id = common::nonEmptyText(payload, "translationRequestId")) {
    if (targets.cancelTranslation) co_await targets.cancelTranslation(*id);
    if (targets.restoreWindow) co_await targets.restoreWindow(DesktopWindowKind::translation);
  }
  co_return Json{{"cancelled", true}};
}

}  // namespace

void reserveAgentCancelMessage(MessageRegistry& registry) {
  registry.reserve(kAgentTaskCancelRequested, MessageRegistry::failWith("AGENT_CANCEL_UNAVAILABLE"));
}

void registerAgentCancelMessage(MessageRegistry& registry, AgentCancelTargets targets) {
  registry.add(kAgentTaskCancelRequested,
               [targets = std::move(targets)](MessageContext call) { return cancelAgentTask(targets, std::move(call.payload)); });
}

}  // namespace app
