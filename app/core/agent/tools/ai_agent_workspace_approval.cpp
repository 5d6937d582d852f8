#include "app/core/agent/tools/ai_agent_workspace_approval.h"

#include <algorithm>

namespace app {

QCoro::Task<AiAgentWorkspaceAccess> workspaceAccess(AiAgentWorkspacePaths workspace, std::vector<QString> absolutePaths,
                                                    AiAgentToolCall call, AiAgentToolDefinition definition,
                                                    AiAgentToolExecutionContext context) {
  if (context.permissionMode != AiAgentPermissionMode::smart || definition.risk != AiAgentToolRisk::readOnly) {
    co_return AiAgentWorkspaceAccess::allowed;
  }
  const bool outside = std::any_of(absolutePaths.begin(), absolutePaths.end(),
                                   [&](const QString& path) { return !workspace.contains(path); });
  if (!outside) co_return AiAgentWorkspaceAccess::insideOnly;
  if (!context.approve) co_return AiAgentWorkspaceAccess::refused;
  const bool approved = co_await context.approve(call, definition);
  co_return approved ? AiAgentWorkspaceAccess::allowed : AiAgentWorkspaceAccess::refused;
}

QCoro::Task<bool> outsideWorkspaceAllowed(AiAgentWorkspacePaths workspace, std::vector<QString> absolutePaths,
                                          AiAgentToolCall call, AiAgentToolDefinition definition,
                                          AiAgentToolExecutionContext context) {
  const AiAgentWorkspaceAccess access =
      co_await workspaceAccess(std::move(workspace), std::move(absolutePaths), std::move(call), std::move(definition),
                               std::move(context));
  co_return access != AiAgentWorkspaceAccess::refused;
}

}  // namespace app
