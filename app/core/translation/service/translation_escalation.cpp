#include "app/core/translation/service/translation_escalation.h"

#include <QElapsedTimer>

#include "app/core/translation/text/translation_failure.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/pipelines/translation_pipeline_cache.h"
#include "app/core/foundation/channel/channel_error.h"
#include "common/exception_text.h"

namespace app {


namespace {

const QStringList kDeterministicWords =
    QStringLiteral(
        "packagecorrupt,modelcontractmismatch,outofmemory,inferenceunavailable,packagemissing,cancelled,"
        "canceled,emptyinput,samelanguage,unsupportedpair,unknownmodel,invalidpayload,modelnotinstalled")
        .split(QLatin1Char(','));

const char* const kCodesInOrder[] = {"emptyInput",
                                     "sameLanguage",
                                     "packageMissing",
                                     "packageCorrupt",
                                     "unsupportedPair",
                                     "sourceLanguageRequired",
                                     "modelContractMismatch",
                                     "resourceBusy",
                                     "outOfMemory",
                                     "cancelled",
                                     "timedOut",
                                     "inferenceUnavailable",
                                     "generationFailed",
                                     "sourceTokenLimitExceeded",
                                     "modelNotInteractive",
                                     "modelQualityGateFailed",
                                     "deadlineExceeded"};

TranslationAttempt failedAttempt(TranslationQualityProfile profile, QString code, qint64 elapsedMs) {
  TranslationAttempt attempt;
  attempt.profile = profile;
  attempt.failureCode = std::move(code);
  attempt.elapsedMs = elapsedMs;
  return attempt;
}

bool reportsRepetition(const TranslationAttempt& attempt) {
  return attempt.repetitionDetected || attempt.stopReason == QLatin1String("repeated_output");
}

void applyVerdict(TranslationAttempt& attempt, const TranslationGuardResult& verdict) {
  attempt.guardReason = verdict.reason;
  attempt.missingCriticalTokens = verdict.missingCriticalTokens;
  attempt.changedNumericTokens = verdict.changedNumericTokens;
  attempt.numericWarnings = verdict.numericWarnings;
}

TranslationEscalationOutcome singleAttemptOutcome(const TranslationAttempt& attempt, bool professionalInstalled,
                                                  TranslationQualityProfile requested) {
  TranslationEscalationOutcome outcome;
  outcome.requestedProfile = requested;
  outcome.effectiveProfile = attempt.profile;
  outcome.professionalInstalled = professionalInstalled;
  outcome.elapsedMs = attempt.elapsedMs;
  outcome.attempts = 1;
  outcome.attemptLog = {attempt};
  outcome.origin = attempt.origin;
  if (attempt.succeeded) {
    outcome.escalationReason = attempt.guardReason;
    outcome.text = attempt.text;
  } else {
    outcome.failureCode = attempt.failureCode;
  }
  return outcome;
}

TranslationEscalationOutcome cancelledOutcome(TranslationQualityProfile requested, std::vector<TranslationAttempt> log) {
  TranslationEscalationOutcome outcome;
  outcome.requestedProfile = requested;
  outcome.effectiveProfile = requested;
  outcome.professionalAttempted = log.size() > 1;
  outcome.professionalInstalled = log.size() > 1;
  for (const TranslationAttempt& attempt : log) outcome.elapsedMs += attempt.elapsedMs;
  outcome.attempts = static_cast<int>(log.size());
  outcome.attemptLog = std::move(log);
  outcome.failureCode = QStringLiteral("cancelled");
  return outcome;
}

}  // namespace

std::optional<QString> TranslationEscalationOutcome::qualityWarning() const {
  if (failureCode) return std::nullopt;
  for (auto it = attemptLog.rbegin(); it != attemptLog.rend(); ++it) {
    if (!it->changedNumericTokens.isEmpty()) return QStringLiteral("numeric_tokens_changed_require_review");
    if (!it->numericWarnings.isEmpty()) return QStringLiteral("numeric_tokens_require_review");
  }
  if (automaticallyEscalated) return std::nullopt;
  if (professionalAttempted || professionalInstalled) {
    if (professionalAttempted && !professionalAccepted) return QStringLiteral("professionalRejected");
    return std::nullopt;
  }
  if (escalationReason) return QStringLiteral("professionalNotInstalled");
  return std::nullopt;
}

QString escalationFailureText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ChannelError& channel) {
    return channel.code().isEmpty() ? channel.message() : channel.code();
  } catch (...) {
    return common::exceptionText(error);
  }
}

bool isGenerationFailure(const std::exception_ptr& error) {
  const QString text = escalationFailureText(error).toLower();
  for (const QString& word : kDeterministicWords)
    if (text.contains(word)) return false;
  return true;
}

QString escalationFailureCode(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const TranslationFailure& failure) {
    return failure.code();
  } catch (...) {
  }
  const QString text = common::exceptionText(error);
  for (const char* code : kCodesInOrder)
    if (text.contains(QLatin1String(code))) return QString::fromLatin1(code);
  return QStringLiteral("inferenceUnavailable");
}

QCoro::Task<TranslationAttempt> TranslationEscalationOrchestrator::runOnce(const TranslationEscalationRequest& request,
                                                                           TranslationQualityProfile profile) {
  QElapsedTimer stopwatch;
  stopwatch.start();
  std::optional<ResolvedTranslationPipeline> resolved;
  try {
    resolved = co_await loader_.load(profile, request.requestId);
  } catch (const TranslationFailure& failure) {
    co_return failedAttempt(profile, failure.code(), stopwatch.elapsed());
  }
  const auto modelSpec = TranslationModelCatalog::specForModelId(resolved->origin.modelId);
  const TranslationModelSpec spec = modelSpec ? *modelSpec : TranslationModelCatalog::specFor(profile);
  TranslationGenerationRequest generation;
  generation.requestId = request.requestId;
  generation.text = request.text;
  generation.sourceLanguage = request.sourceCode;
  generation.targetLanguage = request.targetCode;
  generation.maxNewTokens = translationMaxNewTokensFor(request.sourceCode, request.text, spec, request.targetCode);
  generation.priority = request.priority;
  if (modelSpec) generation.decodingConfig = modelSpec->decodingConfig();
  generation.translationContext = request.context;
  generation.policy = request.policy;
  std::shared_ptr<TranslationPipeline> pipeline = resolved->pipeline;
  std::exception_ptr error;
  std::optional<TranslationGenerationResult> result;
  try {
    result = co_await pipeline->translate(std::move(generation));
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    if (request.isCancelled()) co_return failedAttempt(profile, QStringLiteral("cancelled"), stopwatch.elapsed());
    QString code;
    try {
      std::rethrow_exception(error);
    } catch (const SourceTokenLimitExceededFailure&) {
      code = QStringLiteral("sourceTokenLimitExceeded");
    } catch (...) {
      code = isGenerationFailure(error) ? QStringLiteral("generationFailed") : escalationFailureCode(error);
    }
    co_return failedAttempt(profile, code, stopwatch.elapsed());
  }
  TranslationAttempt attempt;
  attempt.profile = profile;
  attempt.succeeded = true;
  attempt.text = result->text;
  attempt.elapsedMs = result->nativeRunMs;
  attempt.generatedTokens = result->generatedTokens;
  attempt.reachedTokenLimit = result->reachedTokenLimit;
  attempt.stopReason = result->stopReason;
  attempt.repetitionDetected = result->repetitionDetected;
  attempt.origin = resolved->origin;
  attempt.executionReport = result->executionReport;
  co_return attempt;
}

QCoro::Task<TranslationGuardResult> TranslationEscalationOrchestrator::verdict(
    const TranslationAttempt& attempt, const TranslationEscalationRequest& request,
    TranslationEscalationReason repetitionReason) const {
  if (reportsRepetition(attempt)) co_return TranslationGuardResult{repetitionReason, {}, {}, {}};
  co_return co_await guard_.evaluate(attempt.reachedTokenLimit, request.text, request.targetCode, attempt.text);
}

QCoro::Task<bool> TranslationEscalationOrchestrator::professionalLoads(const TranslationEscalationRequest& request) {
  try {
    co_await loader_.load(TranslationQualityProfile::professional, request.requestId);
  } catch (const TranslationFailure& failure) {
    if (failure.kind() == TranslationFailureKind::PackageMissing) co_return false;
    throw;
  }
  co_return true;
}

QCoro::Task<TranslationEscalationOutcome> TranslationEscalationOrchestrator::translate(TranslationEscalationRequest request) {
  using Profile = TranslationQualityProfile;
  if (request.profile == Profile::professional) {
    const TranslationAttempt attempt = co_await runOnce(request, Profile::professional);
    co_return singleAttemptOutcome(attempt, true, request.profile);
  }
  TranslationAttempt regular = co_await runOnce(request, Profile::regular);
  if (!regular.succeeded) co_return singleAttemptOutcome(regular, false, request.profile);
  applyVerdict(regular, co_await verdict(regular, request, TranslationEscalationReason::truncated));
  if (!regular.guardReason) co_return singleAttemptOutcome(regular, false, request.profile);
  const TranslationEscalationReason reason = *regular.guardReason;

  TranslationEscalationOutcome outcome;
  outcome.requestedProfile = request.profile;
  outcome.effectiveProfile = Profile::regular;
  outcome.escalationReason = reason;
  outcome.origin = regular.origin;
  if (!co_await professionalLoads(request)) {
    outcome.elapsedMs = regular.elapsedMs;
    outcome.attempts = 1;
    outcome.failureCode =
        regular.text.trimmed().isEmpty() ? QStringLiteral("inferenceUnavailable") : QStringLiteral("generationFailed");
    outcome.attemptLog = {std::move(regular)};
    co_return outcome;
  }
  TranslationAttempt professional = co_await runOnce(request, Profile::professional);
  if (request.isCancelled()) co_return cancelledOutcome(request.profile, {regular, professional});
  if (professional.succeeded)
    applyVerdict(professional, co_await verdict(professional, request, TranslationEscalationReason::repeatedOutput));
  const bool accepted = professional.succeeded && !professional.guardReason;
  outcome.professionalAttempted = true;
  outcome.professionalInstalled = true;
  outcome.professionalAccepted = accepted;
  outcome.elapsedMs = regular.elapsedMs + professional.elapsedMs;
  outcome.attempts = 2;
  if (accepted) {
    outcome.effectiveProfile = Profile::professional;
    outcome.automaticallyEscalated = true;
    outcome.text = professional.text;
    outcome.origin = professional.origin;
  } else {
    outcome.failureCode = QStringLiteral("generationFailed");
  }
  outcome.attemptLog = {std::move(regular), std::move(professional)};
  co_return outcome;
}

}  // namespace app
