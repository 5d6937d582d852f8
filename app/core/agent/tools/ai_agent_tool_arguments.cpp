#include "app/core/agent/tools/ai_agent_tool_arguments.h"

namespace app {

AiAgentToolResult invalidToolArguments(const AiAgentToolCall& call, QString message) {
  return AiAgentToolResult::failure(call.id, call.name, QStringLiteral("invalidArguments"), std::move(message));
}

}  // namespace app
