#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

#include "app/core/translation/catalog/translation_model_types.h"
#include "app/core/translation/text/translation_output_guard.h"
#include "app/core/translation/pipelines/translation_pipeline.h"
#include "common/json.h"

namespace app {

class DefaultTranslationPipelineLoader;

// One run of one profile.
struct TranslationAttempt {
  TranslationQualityProfile profile = TranslationQualityProfile::regular;
  bool succeeded = false;
  QString text;
  qint64 elapsedMs = 0;
  int generatedTokens = 0;
  bool reachedTokenLimit = false;
  std::optional<QString> stopReason;
  bool repetitionDetected = false;
  std::optional<QString> failureCode;
  std::optional<TranslationEscalationReason> guardReason;
  QStringList missingCriticalTokens, changedNumericTokens, numericWarnings;
  std::optional<TranslationPipelineOrigin> origin;
  std::optional<common::Json> executionReport;
};

struct TranslationEscalationOutcome {
  TranslationQualityProfile requestedProfile = TranslationQualityProfile::regular;
  TranslationQualityProfile effectiveProfile = TranslationQualityProfile::regular;
  bool automaticallyEscalated = false;
  std::optional<TranslationEscalationReason> escalationReason;
  bool professionalAttempted = false, professionalAccepted = false, professionalInstalled = false;
  QString text;
  qint64 elapsedMs = 0;
  int attempts = 0;
  std::vector<TranslationAttempt> attemptLog;
  std::optional<QString> failureCode;
  std::optional<TranslationPipelineOrigin> origin;

  std::optional<QString> qualityWarning() const;
};

// Everything one profile request runs with.
struct TranslationEscalationRequest {
  TranslationExecutionPolicy policy;
  std::function<bool()> isCancelled;
  InferencePriority priority = InferencePriority::interactive;
  QString requestId;
  TranslationQualityProfile profile = TranslationQualityProfile::regular;
  QString sourceCode, targetCode, text, context;
};

// Serves a profile request by the profile's default model; a regular output that fails the
// structural check is translated again by the professional model when that is installed.
class TranslationEscalationOrchestrator {
 public:
  TranslationEscalationOrchestrator(DefaultTranslationPipelineLoader& loader, const StructuralTranslationOutputGuard& guard)
      : loader_(loader), guard_(guard) {}

  // Throws only for a load error outside the failure family, or a professional load failing with
  // another code than "packageMissing".
  QCoro::Task<TranslationEscalationOutcome> translate(TranslationEscalationRequest request);

 private:
  QCoro::Task<TranslationAttempt> runOnce(const TranslationEscalationRequest& request, TranslationQualityProfile profile);
  // False when the professional model is not installed.
  QCoro::Task<bool> professionalLoads(const TranslationEscalationRequest& request);
  QCoro::Task<TranslationGuardResult> verdict(const TranslationAttempt& attempt, const TranslationEscalationRequest& request,
                                              TranslationEscalationReason repetitionReason) const;

  DefaultTranslationPipelineLoader& loader_;
  const StructuralTranslationOutputGuard& guard_;
};

// The failure code of an attempt's error: a family member's code, else the first known code in
// its text, else "inferenceUnavailable".
QString escalationFailureCode(const std::exception_ptr& error);
// False when the error's text names a failure that another try cannot fix.
bool isGenerationFailure(const std::exception_ptr& error);
// A text error itself, a map error its "code", "error" or "message", anything else its text.
QString escalationFailureText(const std::exception_ptr& error);

}  // namespace app
