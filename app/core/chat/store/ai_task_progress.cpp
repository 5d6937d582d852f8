#include "app/core/chat/store/ai_task_progress.h"

#include <algorithm>
#include <cmath>

#include "common/field_changes.h"

namespace app {

AiTaskProgress AiTaskProgress::copyWith(Changes changes) const {
  using common::applyChange;
  AiTaskProgress next = *this;
  applyChange(next.steps, std::move(changes.steps));
  applyChange(next.cancelled, changes.cancelled);
  return next;
}

int AiTaskProgress::completedCount() const {
  return static_cast<int>(std::count_if(steps.begin(), steps.end(),
                                        [](const AiTaskStep& step) { return step.status == AiTaskStepStatus::complete; }));
}

double AiTaskProgress::fraction() const {
  if (steps.empty()) return 0.0;
  return std::clamp(static_cast<double>(completedCount()) / static_cast<double>(steps.size()), 0.0, 1.0);
}

int AiTaskProgress::percent() const { return static_cast<int>(std::round(fraction() * 100.0)); }

}  // namespace app
