#pragma once

#include <cstdint>

#include "app/core/agent/tools/ai_agent_tool.h"
#include "app/core/agent/tools/ai_agent_tool_failure.h"
#include "app/core/agent/tools/ai_agent_tool_result.h"
#include "common/json.h"

namespace app {

// The refusal map the model reads: {"ok": false, "code", the details' entries, "error"}.
common::Json encodeAiAgentRefusal(const AiAgentToolFailure& failure);
// A refused call: not ok, the failure's code and text, the refusal map as data.
AiAgentToolResult refusedToolResult(const AiAgentToolCall& call, const AiAgentToolFailure& failure, std::int64_t durationMs);

}  // namespace app
