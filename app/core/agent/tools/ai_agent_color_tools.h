#pragma once

#include "app/core/agent/tools/ai_agent_tool_registry.h"
#include "app/core/agent/tools/ai_agent_workspace_paths.h"

namespace app {

// color.extract and color.export over the image colour service. Reading an image outside the
// workspace is asked for in smart mode, as file.read does.
class AiAgentColorTools {
 public:
  explicit AiAgentColorTools(AiAgentWorkspacePaths workspace) : workspace_(std::move(workspace)) {}

  static AiAgentToolDefinition extractDefinition();
  static AiAgentToolDefinition exportDefinition();
  void registerOn(AiAgentToolRegistry& registry) const;

 private:
  AiAgentWorkspacePaths workspace_;
};

}  // namespace app
