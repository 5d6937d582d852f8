#include "app/core/agent/visual/ai_agent_cancel_message.h"

#include <optional>

#include "app/core/agent/agent_message_names.h"
#include "app/core/foundation/messaging/message_registry.h"

namespace app {

using common::Json;

namespace {

std::optional<QString> nonEmptyText(const Json& payload, const char* key) {
  const auto it = payload.find(key);
  if (it == payload.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

QCoro::Task<Json> cancelAgentTask(AgentCancelTargets targets, Json payload) {
  if (targets.cancelCapture) targets.cancelCapture();
  if (const auto id = nonEmptyText(payload, "ocrRequestId")) {
    if (targets.cancelOcr) co_await targets.cancelOcr(*id);
    if (targets.restoreWindow) co_await targets.restoreWindow(DesktopWindowKind::ocr);
  }
  if (const auto id = nonEmptyText(payload, "translationRequestId")) {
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
