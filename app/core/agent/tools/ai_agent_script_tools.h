#pragma once

#include "app/core/agent/tools/ai_agent_tool_registry.h"

namespace app {

// shell.run: one command through /bin/sh in its own process group. The powershell and cmd forms
// the model may still name map to the same shell; "shell" is the default. Stop, time-out and the
// end of the command kill the whole group.
class AiAgentScriptTools {
 public:
  static AiAgentToolDefinition definition();
  static void registerOn(AiAgentToolRegistry& registry);
};

}  // namespace app
