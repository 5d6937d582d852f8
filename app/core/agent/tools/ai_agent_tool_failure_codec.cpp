#include "app/core/agent/tools/ai_agent_tool_failure_codec.h"

namespace app {

using common::Json;

Json encodeAiAgentRefusal(const AiAgentToolFailure& failure) {
  Json refusal = Json::object({{"ok", false}, {"code", failure.code().toStdString()}});
  if (failure.details().is_object()) {
    for (const auto& [key, value] : failure.details().items()) refusal[key] = value;
  }
  refusal["error"] = failure.message().toStdString();
  return refusal;
}

AiAgentToolResult refusedToolResult(const AiAgentToolCall& call, const AiAgentToolFailure& failure, std::int64_t durationMs) {
  AiAgentToolResult result = AiAgentToolResult::failure(call.id, call.name, failure.code(), failure.message());
  result.data = encodeAiAgentRefusal(failure);
  result.durationMs = durationMs;
  return result;
}

}  // namespace app
