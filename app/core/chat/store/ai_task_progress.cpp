#include "app/core/chat/store/ai_task_progress.h"

#include <algorithm>
#include <cmath>

namespace app {

AiTaskProgress AiTaskProgress::copyWith(Changes changes) const {
  AiTaskProgress next = *this;
  if (changes.steps) next.steps = std::move(*changes.steps);
  if (changes.cancelled) next.cancelled = *changes.cancelled;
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
