#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_window_answer.h"

namespace app {

// Recognises the text of an image file for the agent (the main window's OCR in a tool-group
// window). Answers with "ok" and, on refusal, "code" and "error"; may throw.
class AiAgentOcrService {
 public:
  virtual ~AiAgentOcrService() = default;
  virtual QCoro::Task<AiAgentWindowAnswer> recognize(QString imagePath, QString pipelineId, QString requestId) = 0;
};

}  // namespace app
