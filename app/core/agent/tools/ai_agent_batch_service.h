#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_ocr_service.h"
#include "app/core/agent/tools/ai_agent_tool_execution.h"
#include "app/core/agent/tools/ai_agent_translation_service.h"
#include "app/core/agent/tools/image_color_agent_service.h"
#include "app/core/agent/tools/image_file_agent_annotation_service.h"
#include "app/core/agent/tools/text_file_agent_document_service.h"
#include "common/cancel_token.h"
#include "common/json.h"

namespace app {

// Runs the steps of batch.process over its items, one after another; a step sees what the earlier
// steps of its own item produced. The OCR and translation services may be absent.
class AiAgentBatchService {
 public:
  AiAgentBatchService(std::shared_ptr<AiAgentOcrService> ocr, std::shared_ptr<AiAgentTranslationService> translation)
      : ocr_(std::move(ocr)), translation_(std::move(translation)) {}

  // The batch report {"ok", "code", "total", "completed", "failed", "items"}. Progress is reported
  // per step; a cancellation stops the batch before its next step.
  QCoro::Task<common::Json> process(common::Json items, common::Json steps, bool stopOnError,
                                    AiAgentToolExecutionContext::Progress reportProgress,
                                    common::CancelToken cancellation);

 private:
  struct ItemState;
  // Image and file work goes to the thread pool; the item state stays on the caller's thread.
  QCoro::Task<common::Json> runStep(const common::Json& step, const QString& type, ItemState& item,
                                    const common::CancelToken& cancellation);

  std::shared_ptr<AiAgentOcrService> ocr_;
  std::shared_ptr<AiAgentTranslationService> translation_;
  ImageColorAgentService color_;
  ImageFileAgentAnnotationService annotation_;
  TextFileAgentDocumentService documents_;
};

}  // namespace app
