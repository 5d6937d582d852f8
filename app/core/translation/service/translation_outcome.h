#pragma once

#include <optional>
#include <variant>

#include <QString>
#include <QStringList>

#include "app/core/translation/catalog/translation_model_definition.h"
#include "app/core/translation/pipelines/translation_pipeline.h"
#include "app/core/translation/service/translation_escalation.h"
#include "app/core/translation/text/language_detection_result.h"
#include "app/core/translation/text/translation_failure.h"
#include "app/core/translation/text/translation_output_guard.h"
#include "app/core/translation/timing/translation_timing_facts.h"
#include "common/json.h"

namespace app {

// A request refused before any model ran.
struct TranslationRefusal {
  TranslationFailure failure;
  std::optional<LanguageDetectionResult> detection;
};

// A run by a quality profile's default model, with escalation: translated when the escalation's
// outcome has no failure code.
struct ProfileTranslationRun {
  TranslationEscalationOutcome escalation;
  std::optional<QString> requestId;
  std::optional<QString> parentRequestId;
  TranslationTrigger trigger = TranslationTrigger::initial;
  QString sourceText;  // trimmed
  QString sourceCode;
  LanguageDetectionResult detection;
  QString targetCode;
  bool targetWasAutomatic = false;
  // Translated: the output after the script conversions, its warnings and the conversions' time.
  QString text;
  QStringList warnings;
  qint64 openCcMs = 0;
  // Failed: the escalation reason, else the last attempt's output-check reason.
  std::optional<QString> qualityFailureReason;
};

// The output of a named model's run as the output check judged it.
struct NamedModelJudgement {
  TranslationModelSpec spec;
  QString sourceCode;
  QString detectedSource;  // the source option's label, else its code
  LanguageDetectionResult detection;
  QString targetCode;
  bool targetWasAutomatic = false;
  QString output;
  TranslationGuardResult guard;  // accepted unless the output was refused
  QString finalGateResult;
  QStringList warnings;
  int residualRepairCount = 0;
};

// A run of the model the request names: failed as `failure` at `failureStage`, or judged.
struct NamedModelTranslationRun {
  std::optional<QString> requestId;
  std::optional<QString> parentRequestId;
  std::optional<QString> fixtureId;
  TranslationTrigger trigger = TranslationTrigger::initial;
  QString requestedModelId;
  TranslationQualityProfile requestedProfile = TranslationQualityProfile::regular;
  QString sourceLabel;
  QString targetLabel;
  QString sourceText;  // trimmed
  qint64 elapsedMs = 0;

  std::optional<TranslationFailure> failure;  // none: the judgement accepted the output
  QString failureStage;
  std::optional<common::Json> executionReport;  // the failure's own report
  std::optional<QString> qualityFailureReason;
  std::optional<HostRuntimeFailureFacts> hostFailure;

  std::optional<TranslationPipelineOrigin> origin;  // once the pipeline was resolved
  common::Json resolveTiming;                       // the resolved pipeline's timing map
  std::optional<TranslationGenerationResult> generation;
  std::optional<qint64> registryVerifyMs;
  std::optional<NamedModelJudgement> judgement;
};

// What one translation request came to; translation_outcome_messages writes it as the reply map.
using TranslationOutcome = std::variant<TranslationRefusal, ProfileTranslationRun, NamedModelTranslationRun>;

}  // namespace app
