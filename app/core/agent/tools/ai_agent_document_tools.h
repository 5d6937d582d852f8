#pragma once

#include "app/core/agent/tools/ai_agent_tool_registry.h"

namespace app {

// document.create over the text-file document service.
class AiAgentDocumentTools {
 public:
  static AiAgentToolDefinition definition();
  static void registerOn(AiAgentToolRegistry& registry);
};

}  // namespace app
