#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "app/core/inference/inference_execution_plan.h"
#include "app/core/translation/catalog/translation_model_definition.h"
#include "app/core/translation/planning/translation_segmentation_plan.h"

namespace app {

// Cuts a source text into contiguous segments that fit the model, at sentence, line and clause
// boundaries where it can, and merges pieces that came out too short. Every cut falls on a code
// point boundary; planning is linear in the text.
class TranslationSegmentationPlanner {
 public:
  struct Params {
    InferencePlanBackend backend = InferencePlanBackend::cpu;
    std::vector<TranslationOcrBlock> ocrBlocks;
    std::optional<double> tokensPerSecond;
    TranslationModelStrategy strategy = TranslationModelStrategy::smallSegmented;
    QString routingReason;  // accepted, not used
    QString requestId;
    QString sourceLanguage;
    QString sourceText;
    qint64 sourceTokenCount = 0;
    QString targetLanguage;
    TranslationWorkloadClass workloadClass = TranslationWorkloadClass::shortText;
  };

  TranslationSegmentationPlan plan(const TranslationModelSpec& modelSpec, const Params& params) const;
};

// A retry's two halves, cut near the middle after a sentence, clause or space where possible; a
// blank segment comes back alone.
std::vector<TranslationSegment> splitTranslationSegmentForRetry(const TranslationSegment& segment);

}  // namespace app
