#include "app/core/chat/session/ai_task_steps.h"

#include <algorithm>

#include "app/core/chat/session/ai_task_step_label.h"

namespace app {

AiTaskStepStatus taskStepStatus(AiAgentToolProgressStatus status) {
  switch (status) {
    case AiAgentToolProgressStatus::active:
      return AiTaskStepStatus::active;
    case AiAgentToolProgressStatus::complete:
      return AiTaskStepStatus::complete;
    case AiAgentToolProgressStatus::failed:
      return AiTaskStepStatus::failed;
    case AiAgentToolProgressStatus::pending:
      break;
  }
  return AiTaskStepStatus::pending;
}

AiTaskProgress withTaskSteps(const std::optional<AiTaskProgress>& progress, const std::vector<AiAgentToolCall>& calls,
                             const QString& messageId) {
  AiTaskProgress next = progress.value_or(AiTaskProgress{messageId, {}, false});
  for (const AiAgentToolCall& call : calls) {
    const bool known = std::any_of(next.steps.begin(), next.steps.end(), [&](const AiTaskStep& s) { return s.id == call.id; });
    if (!known) next.steps.push_back({call.id, aiTaskStepLabel(call.name), AiTaskStepStatus::pending, std::nullopt});
  }
  return next;
}

AiTaskProgress withTaskStep(const AiTaskProgress& progress, const QString& stepId, const std::optional<QString>& detail,
                            AiTaskStepStatus status) {
  std::vector<AiTaskStep> steps = progress.steps;
  for (AiTaskStep& step : steps) {
    if (step.id == stepId) step = {step.id, step.label, status, detail};
  }
  return progress.copyWith({.steps = std::move(steps)});
}

AiTaskProgress withToolProgressEvent(const AiTaskProgress& progress, const QString& callId,
                                     const AiAgentToolProgressEvent& event) {
  const AiTaskStep step{callId + QLatin1Char(':') + event.id, event.label, taskStepStatus(event.status), event.detail};
  std::vector<AiTaskStep> steps = progress.steps;
  const auto it = std::find_if(steps.begin(), steps.end(), [&](const AiTaskStep& s) { return s.id == step.id; });
  if (it != steps.end()) {
    *it = step;
  } else {
    steps.push_back(step);
  }
  return progress.copyWith({.steps = std::move(steps)});
}

}  // namespace app
