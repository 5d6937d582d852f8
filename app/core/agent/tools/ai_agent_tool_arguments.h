#pragma once

#include <QString>

#include "app/core/agent/tools/ai_agent_tool.h"
#include "app/core/agent/tools/ai_agent_tool_result.h"
#include "common/json.h"

namespace app {

// The failure of a call whose arguments are missing or malformed.
AiAgentToolResult invalidToolArguments(const AiAgentToolCall& call, QString message);

}  // namespace app
