#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_tool.h"
#include "app/core/agent/tools/ai_agent_tool_result.h"
#include "common/cancel_token.h"

namespace app {

// One step of a long tool, shown in the task-progress dock.
struct AiAgentToolProgressEvent {
  QString id;  // unique within the call, e.g. "item-0-step-1"
  QString label;
  AiAgentToolProgressStatus status = AiAgentToolProgressStatus::pending;
  std::optional<QString> detail;
};

// The context of one call, built by the agent loop for every call.
struct AiAgentToolExecutionContext {
  using Approval = std::function<QCoro::Task<bool>(const AiAgentToolCall&, const AiAgentToolDefinition&)>;
  using Progress = std::function<void(const AiAgentToolProgressEvent&)>;

  AiAgentPermissionMode permissionMode = AiAgentPermissionMode::ask;
  Approval approve;
  Progress progress;
  common::CancelToken cancellation;  // cancelled when the user stops the task

  // Calls the progress callback synchronously (nothing when there is none).
  void reportProgress(const AiAgentToolProgressEvent& event) const {
    if (progress) progress(event);
  }
};

// One tool's executor.
class AiAgentToolExecutor {
 public:
  virtual ~AiAgentToolExecutor() = default;
  virtual QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext& context) = 0;
};

// A definition with its executor.
struct AiAgentToolRegistration {
  AiAgentToolDefinition definition;
  std::shared_ptr<AiAgentToolExecutor> executor;
};

}  // namespace app
