#pragma once

#include <memory>
#include <vector>

#include "app/core/agent/tools/ai_agent_tool_registry.h"
#include "app/core/agent/tools/ai_agent_workspace_paths.h"

namespace app {

// file.list, file.read, folder.create, file.delete, file.copy and file.write. Paths inside the
// workspace follow the permission mode; a path outside it is asked for in every mode but full.
class AiAgentFileTools {
 public:
  explicit AiAgentFileTools(AiAgentWorkspacePaths workspace) : workspace_(std::move(workspace)) {}

  static std::vector<AiAgentToolDefinition> definitions();

  // A new registry holding the six file tools.
  std::unique_ptr<AiAgentToolRegistry> createRegistry(AiAgentCapabilityPreferences capabilities) const;
  void registerOn(AiAgentToolRegistry& registry) const;

  const AiAgentWorkspacePaths& workspace() const { return workspace_; }

 private:
  AiAgentWorkspacePaths workspace_;
};

}  // namespace app
