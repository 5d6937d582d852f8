#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "app/core/chat/store/ai_chat_enums.h"

namespace app {

struct AiTaskStep {
  QString id;
  QString label;
  AiTaskStepStatus status = AiTaskStepStatus::pending;
  std::optional<QString> detail;
};

// Progress of one work task, tied to the assistant message whose turn it belongs to.
struct AiTaskProgress {
  QString messageId;
  std::vector<AiTaskStep> steps;
  bool cancelled = false;

  struct Changes {
    std::optional<std::vector<AiTaskStep>> steps;
    std::optional<bool> cancelled;
  };
  AiTaskProgress copyWith(Changes changes) const;

  int completedCount() const;
  double fraction() const;  // 0..1
  int percent() const;      // rounded, halves away from zero
};

}  // namespace app
