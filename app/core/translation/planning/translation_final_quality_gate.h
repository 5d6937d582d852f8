#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "app/core/translation/planning/translation_segmentation_plan.h"
#include "common/clock.h"

namespace app {

struct TranslationFinalQualityResult {
  bool accepted = false;
  std::optional<QString> hardFailureCode;
  QStringList warnings;
  int checkedSegments = 0;
  int missingCriticalTokensCount = 0;
  int numericWarningCount = 0;
  qint64 elapsedMs = 0;
  bool duplicateOverlapDetected = false;
  QString finalGateResult;  // "accepted", "accepted_with_warnings" or "hard_failure"
};

struct TranslationFinalGateOptions {
  bool reachedTokenLimit = false;
  std::optional<QString> stopReason;  // "token_limit" counts as truncated
};

// Checks an assembled translation as a whole: the plan, protected tokens, the structural guard and
// numbers. Fails hard on lost tokens, leaks, repetition, truncation and the wrong script; only warns
// about an abnormal length and changed numbers.
class TranslationFinalQualityGate {
 public:
  explicit TranslationFinalQualityGate(const common::Clock& clock = common::systemClock()) : clock_(clock) {}

  // targetLanguage: the resolved target (TranslationAssembler::targetLanguage), not "自动".
  TranslationFinalQualityResult check(const QString& finalText, const TranslationSegmentationPlan& plan,
                                      const QStringList& outputs, const QString& sourceText,
                                      const QString& targetLanguage, const TranslationFinalGateOptions& options = {}) const;

 private:
  const common::Clock& clock_;
};

}  // namespace app
