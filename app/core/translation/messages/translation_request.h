#pragma once

#include <QString>

#include <optional>

#include "app/core/inference/inference_execution_plan.h"
#include "app/core/translation/catalog/translation_model_types.h"
#include "app/core/translation/text/translation_trigger.h"

namespace app {

// One "translation.translateRequested": what the translation window, its agent or a test asks of the
// main window. A key that was absent or null is none; names arrive decoded (an unknown trigger reads
// as initial, an unknown profile as regular, an unknown priority as interactive).
struct TranslationRequest {
  std::optional<QString> requestId;
  std::optional<QString> attemptId;  // the segment's attempt, for the timing ledger
  std::optional<QString> parentRequestId;
  std::optional<qint64> deadlineAtMs;  // milliseconds since the epoch (a fraction is cut off)
  std::optional<TranslationTrigger> trigger;
  std::optional<QString> text;
  std::optional<QString> source;  // a language label, "自动检测" by default
  std::optional<QString> target;  // a language label or "自动"
  std::optional<TranslationQualityProfile> profile;
  std::optional<QString> modelId;  // given: the named model's path, even when blank
  std::optional<QString> lastExplicitNonChineseTarget;
  std::optional<QString> translationContext;  // the rolling context's prompt text
  // The window's segment plan, carried for the record; the main window does not read them.
  std::optional<qint64> segmentIndex;
  std::optional<qint64> segmentCount;
  std::optional<QString> workloadClass;
  std::optional<QString> modelStrategy;
  std::optional<InferencePriority> priority;
  std::optional<QString> promptVariant;
  std::optional<QString> fixtureId;
  std::optional<qint64> maxNewTokens;  // a fraction is cut off
  bool diagnosticOnly = false;
};

// One "translation.prewarmRequested": load a model's pipeline ahead of its first translation.
struct TranslationPrewarmRequest {
  std::optional<QString> requestId;
  std::optional<QString> attemptId;
  std::optional<QString> parentRequestId;  // carried for the record; the main window does not read it
  std::optional<QString> modelId;
  std::optional<TranslationQualityProfile> profile;  // an unknown name reads as regular
  std::optional<TranslationTrigger> trigger;         // an unknown name reads as initial
};

}  // namespace app
