#pragma once

#include <QString>

#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_tool_execution.h"
#include "app/core/agent/tools/ai_agent_workspace_paths.h"

namespace app {

// How a call may reach its paths. insideOnly: nobody was asked because every path lay inside the
// workspace when it was checked, so what is opened must still lie inside.
enum class AiAgentWorkspaceAccess { allowed, insideOnly, refused };

// The extra question a read-only tool asks in smart mode for a path outside the workspace: the
// registry has already asked in ask mode and for every write in smart mode, but a smart-mode read
// passes it unseen.
QCoro::Task<AiAgentWorkspaceAccess> workspaceAccess(AiAgentWorkspacePaths workspace, std::vector<QString> absolutePaths,
                                                    AiAgentToolCall call, AiAgentToolDefinition definition,
                                                    AiAgentToolExecutionContext context);
// True when the call may go on.
QCoro::Task<bool> outsideWorkspaceAllowed(AiAgentWorkspacePaths workspace, std::vector<QString> absolutePaths,
                                          AiAgentToolCall call, AiAgentToolDefinition definition,
                                          AiAgentToolExecutionContext context);

}  // namespace app
