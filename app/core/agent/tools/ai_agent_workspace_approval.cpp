#include "app/core/agent/tools/ai_agent_workspace_approval.h"

#include <algorithm>

namespace app {

QCoro::Task<bool> outsideWorkspaceAllowed(AiAgentWorkspacePaths workspace, std::vector<QString> absolutePaths,
                                          AiAgentToolCall call, AiAgentToolDefinition definition,
                                          AiAgentToolExecutionContext context) {
  if (context.permissionMode != AiAgentPermissionMode::smart || definition.risk != AiAgentToolRisk::readOnly) {
    co_return true;
  }
  const bool outside = std::any_of(absolutePaths.begin(), absolutePaths.end(),
                                   [&](const QString& path) { return !workspace.contains(path); });
  if (!outside) co_return true;
  if (!context.approve) co_return false;
  co_return co_await context.approve(call, definition);
}

}  // namespace app
