#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_window_answer.h"

namespace app {

// Translates a text for the agent (the window's translation gateway in a tool-group window).
// Answers with "ok" and, on refusal, "code" and "error"; may throw.
class AiAgentTranslationService {
 public:
  virtual ~AiAgentTranslationService() = default;
  virtual QCoro::Task<AiAgentWindowAnswer> translate(QString text, QString source, QString target,
                                                      std::optional<QString> modelId, std::optional<QString> profile,
                                                      QString requestId) = 0;
};

}  // namespace app
