#pragma once

#include "app/core/agent/tools/ai_agent_tool_result.h"
#include "common/json.h"

namespace app {

// The record form of a result: every key present, absent values as null.
common::Json encodeAiAgentToolResultRecord(const AiAgentToolResult& result);

}  // namespace app
