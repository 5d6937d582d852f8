#include "app/core/translation/planning/translation_workload_routing.h"

#include <cmath>

#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/planning/translation_source_tokens.h"

namespace app {

namespace {

const QString kFastModelId = QStringLiteral("translation/core/small100-int8");
const QString kBalancedModelId = QStringLiteral("translation/hy-mt2-1.8b-q4");
const QString kLongTextModelId = QStringLiteral("translation/hy-mt2-7b-q4");

}  // namespace

QString translationWorkloadClassName(TranslationWorkloadClass workload) {
  switch (workload) {
    case TranslationWorkloadClass::shortText: return QStringLiteral("short");
    case TranslationWorkloadClass::regular: return QStringLiteral("regular");
    case TranslationWorkloadClass::longText: return QStringLiteral("long");
    case TranslationWorkloadClass::ultraLong: return QStringLiteral("ultraLong");
  }
  return {};
}

QString translationModelStrategyName(TranslationModelStrategy strategy) {
  switch (strategy) {
    case TranslationModelStrategy::smallDirect: return QStringLiteral("smallDirect");
    case TranslationModelStrategy::smallSegmented: return QStringLiteral("smallSegmented");
    case TranslationModelStrategy::longContextSegmented: return QStringLiteral("longContextSegmented");
  }
  return {};
}

TranslationWorkloadClass classifyTranslationWorkload(const QString& text, std::optional<int> paragraphCount,
                                                     int modelContextTokens) {
  const qint64 tokens = estimateTranslationSourceTokens(text);
  const int paragraphs = paragraphCount.value_or(paragraphCountFor(text));
  const auto contextShare = static_cast<qint64>(std::floor(modelContextTokens * 0.6));
  if (tokens > 1600 || paragraphs > 20 || tokens >= contextShare) return TranslationWorkloadClass::ultraLong;
  if (paragraphs >= 2) return TranslationWorkloadClass::longText;
  if (tokens <= 64) return TranslationWorkloadClass::shortText;
  if (tokens <= 320) return TranslationWorkloadClass::regular;
  return TranslationWorkloadClass::longText;
}

TranslationRoutingDecision TranslationModelRouter::route(const TranslationRoutingRequest& request) const {
  const std::optional<TranslationModelSpec> spec = TranslationModelCatalog::specForModelId(request.modelId);
  const int context = request.modelContextTokens.value_or(spec ? spec->contextTokens() : 8192);
  const TranslationWorkloadClass workload =
      classifyTranslationWorkload(request.sourceText, request.paragraphCount, context);
  const bool ultraLong = workload == TranslationWorkloadClass::ultraLong;
  const bool longContext = ultraLong && spec && spec->longTextRecommended();
  const bool slow = request.modelId == kFastModelId && workload != TranslationWorkloadClass::shortText;

  TranslationRoutingDecision decision;
  decision.modelId = request.modelId;
  decision.workloadClass = workload;
  if (slow) {
    decision.recommendation = QStringLiteral("极速版翻译长句可能较慢，正在分段翻译；可切换为常规平衡版");
    decision.recommendedModelId = kBalancedModelId;
  } else if (ultraLong && !longContext && TranslationModelCatalog::specForModelId(kLongTextModelId)) {
    decision.recommendation = QStringLiteral("当前模型将采用安全分段；建议使用专业长文本模型，但不会自动下载或切换模型");
    decision.recommendedModelId = kLongTextModelId;
  }
  if (longContext) {
    decision.modelStrategy = TranslationModelStrategy::longContextSegmented;
  } else if (workload != TranslationWorkloadClass::shortText || !spec) {
    decision.modelStrategy = TranslationModelStrategy::smallSegmented;
  } else {
    decision.modelStrategy = TranslationModelStrategy::smallDirect;
  }
  decision.reason = longContext ? QStringLiteral("selected_model_long_context")
                    : ultraLong ? QStringLiteral("selected_model_safe_segmentation")
                                : QStringLiteral("model_aware_segmentation");
  return decision;
}

}  // namespace app
