#include "app/core/tool_windows/coordinator/tool_window_delivery_messages.h"

#include "app/core/foundation/values/tool_input_messages.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

ToolWindowTransferDelivery toolWindowTransferDelivery(Json payload) { return {std::nullopt, std::move(payload)}; }

ToolWindowTransferDelivery decodeToolWindowTransferDelivery(const Json& payload) {
  return {carriedToolTransferFromJson(payload), payload};
}

Json encodeToolWindowTransferDelivery(const ToolWindowTransferDelivery& delivery) { return delivery.wireMap; }

ToolWindowThemeChange decodeToolWindowThemeChange(const Json& payload) { return {payload}; }

Json encodeToolWindowThemeChange(const ToolWindowThemeChange& change) { return change.theme; }

AgentToolWindowResult decodeAgentToolWindowResult(const Json& payload) {
  return {common::nonEmptyText(payload, "agentRequestId"), payload};
}

Json encodeAgentToolWindowResult(const AgentToolWindowResult& result) { return result.wireMap; }

}  // namespace app
