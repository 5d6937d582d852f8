#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_ocr_service.h"
#include "app/core/agent/tools/ai_agent_tool_execution.h"
#include "app/core/agent/tools/ai_agent_tool_failure.h"
#include "app/core/agent/tools/ai_agent_translation_service.h"
#include "app/core/agent/tools/image_color_agent_service.h"
#include "app/core/agent/tools/image_file_agent_annotation_service.h"
#include "app/core/agent/tools/text_file_agent_document_service.h"
#include "common/cancel_token.h"

namespace app {

// One item of a batch as the model gave it; texts trimmed, none when blank.
struct AiAgentBatchItem {
  std::optional<QString> id;
  std::optional<QString> imagePath;
  std::optional<QString> text;
  std::optional<QString> outputDirectory;
};

// One step of a batch as the model gave it; what the step needs is checked when it runs.
struct AiAgentBatchStep {
  std::optional<QString> type;  // lower case
  std::optional<QString> pipelineId;
  std::optional<QString> source;
  std::optional<QString> target;
  std::optional<QString> modelId;
  std::optional<QString> profile;
  std::optional<QString> format;
  std::optional<QString> contentTemplate;
  std::optional<QString> outputPath;
  bool outputPathGiven = false;  // present and not null, blank included
  bool exports = false;
  bool overwrite = false;
  std::optional<std::vector<ColorPoint>> points;          // none when malformed
  std::optional<std::int64_t> gridRows;                    // positive values only
  std::optional<std::int64_t> gridColumns;                 // positive values only
  std::optional<std::int64_t> maxSamples;                  // positive values only
  std::optional<std::vector<ImageOperation>> operations;  // none unless a non-empty list of maps
};

// What one step produced: the OCR or translation service's answer, a colour extraction or palette,
// an annotated image, a document, or the refusal that failed it.
using AiAgentBatchStepOutcome =
    std::variant<AiAgentWindowAnswer, ColorExtraction, ColorPaletteExport, ImageAnnotation, DocumentWritten, AiAgentToolFailure>;

struct AiAgentBatchStepReport {
  std::size_t index = 0;
  std::optional<QString> type;
  AiAgentBatchStepOutcome outcome;
};

// One item's steps and what they found; the texts in full.
struct AiAgentBatchItemReport {
  QString id;
  std::size_t index = 0;
  bool ok = true;
  std::optional<QString> sourcePath;
  std::optional<QString> ocrText;
  std::optional<QString> sourceText;
  std::optional<QString> translatedText;
  std::optional<std::vector<SampledColor>> colors;
  std::vector<AiAgentBatchStepReport> steps;
};

struct AiAgentBatchReport {
  std::size_t total = 0;  // the items asked for, run or not
  std::size_t failed = 0;
  std::vector<AiAgentBatchItemReport> items;
};

// Runs the steps of batch.process over its items, one after another; a step sees what the earlier
// steps of its own item produced. The OCR and translation services may be absent.
class AiAgentBatchService {
 public:
  AiAgentBatchService(std::shared_ptr<AiAgentOcrService> ocr, std::shared_ptr<AiAgentTranslationService> translation)
      : ocr_(std::move(ocr)), translation_(std::move(translation)) {}

  // Every item's report; a failed step fails its item. Progress is reported per step; a
  // cancellation stops the batch before its next step.
  QCoro::Task<AiAgentBatchReport> process(std::vector<AiAgentBatchItem> items, std::vector<AiAgentBatchStep> steps,
                                          bool stopOnError, AiAgentToolExecutionContext::Progress reportProgress,
                                          common::CancelToken cancellation);

 private:
  struct ItemState;
  // Image and file work goes to the thread pool; the item state stays on the caller's thread. A
  // refusal throws AiAgentToolFailure.
  QCoro::Task<AiAgentBatchStepOutcome> runStep(const AiAgentBatchStep& step, const QString& type, ItemState& item,
                                               const common::CancelToken& cancellation);

  std::shared_ptr<AiAgentOcrService> ocr_;
  std::shared_ptr<AiAgentTranslationService> translation_;
  ImageColorAgentService color_;
  ImageFileAgentAnnotationService annotation_;
  TextFileAgentDocumentService documents_;
};

}  // namespace app
