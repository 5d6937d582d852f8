#include "app/core/translation/planning/translation_final_quality_gate.h"

#include "app/core/translation/text/protected_token_analysis.h"
#include "app/core/translation/text/translation_output_guard.h"
#include "app/core/translation/planning/translation_assembly_guard.h"

namespace app {

namespace {

void addNumericWarnings(QStringList& warnings, const QStringList& changed, const QStringList& numericWarnings) {
  if (!changed.isEmpty()) warnings << QStringLiteral("numeric_tokens_changed_require_review");
  if (!numericWarnings.isEmpty()) warnings << QStringLiteral("numeric_tokens_require_review");
}

}  // namespace

TranslationFinalQualityResult TranslationFinalQualityGate::check(const QString& finalText,
                                                                 const TranslationSegmentationPlan& plan,
                                                                 const QStringList& outputs, const QString& sourceText,
                                                                 const QString& targetLanguage,
                                                                 const TranslationFinalGateOptions& options) const {
  const qint64 startedUs = clock_.monotonicMicros();
  TranslationFinalQualityResult result;
  result.checkedSegments = int(outputs.size());
  const auto finish = [&](TranslationFinalQualityResult& r) {
    r.elapsedMs = (clock_.monotonicMicros() - startedUs) / 1000;
    return r;
  };
  const auto hardFailure = [&](const QString& code) {
    result.accepted = false;
    result.hardFailureCode = code;
    result.finalGateResult = QStringLiteral("hard_failure");
    return finish(result);
  };

  if (const TranslationAssemblyCheck assembly = TranslationAssemblyGuard().check(plan, outputs, sourceText); !assembly.ok)
    return hardFailure(*assembly.error);
  if (finalText.trimmed().isEmpty()) return hardFailure(QStringLiteral("empty_output"));

  const ProtectedTokenAnalysis tokens = ProtectedTokenAnalysis::analyze(sourceText, finalText);
  const int tokenNumericCount = int(tokens.changedNumericTokens.size() + tokens.numericWarnings.size());
  if (tokens.failed()) {
    result.warnings = {QStringLiteral("missing_critical_tokens")};
    result.missingCriticalTokensCount = int(tokens.missingCriticalTokens.size());
    result.numericWarningCount = tokenNumericCount;
    return hardFailure(QStringLiteral("protectedTokenChanged"));
  }

  const bool truncated = options.reachedTokenLimit || options.stopReason == QStringLiteral("token_limit");
  const TranslationGuardResult guard =
      StructuralTranslationOutputGuard().evaluateSync(truncated, sourceText, targetLanguage, finalText, tokens);
  if (!guard.reason || *guard.reason == TranslationEscalationReason::abnormalLength) {
    if (guard.reason) result.warnings << QStringLiteral("abnormal_length_require_review");
    addNumericWarnings(result.warnings, tokens.changedNumericTokens, tokens.numericWarnings);
    result.accepted = true;
    result.numericWarningCount = tokenNumericCount;
    result.finalGateResult = result.warnings.isEmpty() ? QStringLiteral("accepted") : QStringLiteral("accepted_with_warnings");
    return finish(result);
  }
  addNumericWarnings(result.warnings, guard.changedNumericTokens, guard.numericWarnings);
  result.missingCriticalTokensCount = int(guard.missingCriticalTokens.size());
  result.numericWarningCount = int(guard.changedNumericTokens.size() + guard.numericWarnings.size());
  result.duplicateOverlapDetected = *guard.reason == TranslationEscalationReason::repeatedOutput;
  return hardFailure(translationEscalationReasonName(*guard.reason));
}

}  // namespace app
