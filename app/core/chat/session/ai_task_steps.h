#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "app/core/agent/tools/ai_agent_tool_execution.h"
#include "app/core/chat/store/ai_task_progress.h"

namespace app {

AiTaskStepStatus taskStepStatus(AiAgentToolProgressStatus status);

// One pending step per call not seen before; the progress is made for `messageId` when there is none.
AiTaskProgress withTaskSteps(const std::optional<AiTaskProgress>& progress, const std::vector<AiAgentToolCall>& calls,
                             const QString& messageId);
// Every step with this id takes the status and detail.
AiTaskProgress withTaskStep(const AiTaskProgress& progress, const QString& stepId, const std::optional<QString>& detail,
                            AiTaskStepStatus status);
// The sub-step "<call id>:<event id>" replaced in place, or appended.
AiTaskProgress withToolProgressEvent(const AiTaskProgress& progress, const QString& callId,
                                     const AiAgentToolProgressEvent& event);

}  // namespace app
