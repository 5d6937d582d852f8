// The path of a request that names its model: that model's languages, no escalation, the output
// trimmed of repetition, residual Chinese repaired and judged here.
#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>

#include "app/core/translation/text/mechanical_repetition.h"
#include "app/core/translation/text/prompt_leak.h"
#include "app/core/translation/text/translation_failure_coercion.h"
#include "app/core/translation/catalog/translation_model_capabilities.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/text/translation_runtime_errors.h"
#include "app/core/translation/service/translation_explicit_call.h"
#include "app/core/translation/timing/translation_timing_facts.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

const QString kAutoDetect = QStringLiteral("自动检测");
const QString kAutoTarget = QStringLiteral("自动");

const QRegularExpression& cjkResidualPattern() {
  static const QRegularExpression pattern(QStringLiteral("[\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{9FFF}]+"));
  return pattern;
}

bool asciiAlnum(QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); }

// Every occurrence of `span` replaced by `translation`, with a blank where Latin text would touch.
QString replaceResidualSpan(const QString& output, const QString& span, const QString& translation) {
  QString result;
  qsizetype from = 0;
  for (qsizetype at = output.indexOf(span); at >= 0; at = output.indexOf(span, from)) {
    result += output.mid(from, at - from);
    const qsizetype after = at + span.size();
    if (asciiAlnum(translation.front()) && at > 0 && asciiAlnum(output[at - 1])) result += QLatin1Char(' ');
    result += translation;
    if (asciiAlnum(translation.back()) && after < output.size() && asciiAlnum(output[after])) result += QLatin1Char(' ');
    from = after;
  }
  return result + output.mid(from);
}

struct Resolution {
  QString code;
  LanguageDetectionResult detection;
};

// The source by the model's own languages; none when it cannot be named.
QCoro::Task<std::optional<Resolution>> resolveModelSource(const TranslationModelCapabilities& capabilities, QString label,
                                                          QString text, const LayeredLanguageIdentifier& identifier) {
  if (label == kAutoDetect) {
    const LanguageDetectionResult result = co_await identifier.detect(text);
    if (!result.reliable || !result.language) co_return std::nullopt;
    const auto code = capabilities.codeFor(*result.language);
    if (!code) co_return std::nullopt;
    co_return Resolution{*code, result};
  }
  const auto code = capabilities.codeFor(label);
  if (!code || !capabilities.sourceCodes().contains(*code)) co_return std::nullopt;
  co_return Resolution{*code, LanguageDetectionResult{true, *code, 1.0, LanguageDetectionMethod::manual}};
}

std::optional<QString> automaticTargetForModel(const TranslationModelCapabilities& capabilities, const QString& source,
                                               const std::optional<QString>& remembered) {
  QStringList candidates;
  if (remembered)
    if (const auto code = capabilities.codeFor(*remembered)) candidates << *code;
  candidates << QStringLiteral("zh-Hans") << QStringLiteral("en");
  for (const TranslationLanguageOption& option : capabilities.targetsFor(source)) candidates << option.code;
  if (!capabilities.sourceCodes().contains(source)) return std::nullopt;
  for (const QString& candidate : candidates)
    if (candidate != source && capabilities.targetCodes().contains(candidate)) return candidate;
  return std::nullopt;
}

}  // namespace

QCoro::Task<NamedModelTranslationRun> TranslationInferenceService::translateExplicitModel(ExplicitCall call) {
  QElapsedTimer total;
  total.start();
  const TranslationRequest& request = call.request;
  const std::optional<QString>& givenId = request.requestId;
  const QString requestId = givenId.value_or(QStringLiteral("anonymous"));
  NamedModelTranslationRun run;
  run.requestId = givenId;
  run.parentRequestId = request.parentRequestId;
  run.fixtureId = request.fixtureId;
  run.trigger = call.policy.trigger;
  run.requestedModelId = call.requestedModelId;
  run.requestedProfile = call.profile;
  run.sourceLabel = call.sourceLabel;
  run.targetLabel = call.targetLabel;
  run.sourceText = call.text;
  std::optional<ResolvedTranslationPipeline> resolved;

  struct FailureExtras {
    std::optional<Json> executionReport;
    std::optional<QString> qualityFailureReason;
    std::optional<HostRuntimeFailureFacts> hostFailure;
  };
  const auto failed = [&](const TranslationFailure& failure, const QString& stage, FailureExtras extras = {}) {
    run.failure = failure;
    run.failureStage = stage;
    run.executionReport = std::move(extras.executionReport);
    run.qualityFailureReason = std::move(extras.qualityFailureReason);
    run.hostFailure = std::move(extras.hostFailure);
    if (resolved) {
      run.origin = resolved->origin;
      run.resolveTiming = resolved->timing;
    }
    run.elapsedMs = total.elapsed();
    return std::move(run);
  };
  const QString validate = QStringLiteral("validate");

  const auto spec = TranslationModelCatalog::specForModelId(call.modelId);
  if (!spec || spec->profile() != call.profile) co_return failed(ModelContractMismatchFailure(), validate);
  const TranslationModelCapabilities capabilities = spec->capabilities();
  const auto source = co_await resolveModelSource(capabilities, call.sourceLabel, call.text, identifier_);
  if (!source) co_return failed(SourceLanguageRequiredFailure(), validate);
  std::optional<QString> targetCode = capabilities.codeFor(call.targetLabel);
  const bool targetWasAutomatic = call.targetLabel == kAutoTarget;
  if (!targetWasAutomatic && !targetCode) co_return failed(UnsupportedPairFailure(), validate);
  if (targetWasAutomatic)
    targetCode = automaticTargetForModel(capabilities, source->code, request.lastExplicitNonChineseTarget);
  if (targetCode == source->code) co_return failed(SameLanguageFailure(), validate);
  if (!targetCode || !capabilities.supports(source->code, *targetCode))
    co_return failed(UnsupportedPairFailure(), validate);
  QElapsedTimer verify;
  verify.start();
  const bool installed = co_await modelInstalled(*spec);
  run.registryVerifyMs = verify.elapsed();
  if (!installed) co_return failed(packageMissingFor(*spec), validate);
  if (givenId && cache_.isCancelled(*givenId)) co_return failed(CancelledFailure(), QStringLiteral("cancelled"));

  const auto isCancelled = [this, givenId] { return givenId && cache_.isCancelled(*givenId); };
  try {
    resolved = co_await cache_.resolvePipeline(call.modelId, call.priority, givenId);
    if (!resolved) co_return failed(PackageMissingFailure(), validate);
    const auto sourceOption = capabilities.optionFor(source->code);
    const auto targetOption = capabilities.optionFor(*targetCode);
    const QString contextText = request.translationContext.value_or(QString());
    const QString context = contextText.trimmed().isEmpty() ? defaultTranslationContextText() : contextText;
    std::optional<QString> promptVariant;
    if (const auto& variant = request.promptVariant; request.diagnosticOnly && variant && !variant->trimmed().isEmpty())
      promptVariant = variant->trimmed();

    TranslationGenerationRequest generation;
    generation.requestId = requestId;
    generation.text = call.text;
    generation.sourceLanguage = source->code;
    generation.targetLanguage = *targetCode;
    generation.maxNewTokens = request.maxNewTokens ? static_cast<int>(std::clamp<qint64>(*request.maxNewTokens, INT_MIN, INT_MAX))
                                                   : translationMaxNewTokensFor(source->code, call.text, *spec, *targetCode);
    generation.priority = call.priority;
    if (sourceOption) {
      generation.sourcePromptCode = sourceOption->promptCode;
      generation.sourcePromptName = sourceOption->promptName;
    }
    if (targetOption) {
      generation.targetPromptCode = targetOption->promptCode;
      generation.targetPromptName = targetOption->promptName;
    }
    generation.decodingConfig = spec->decodingConfig();
    generation.promptVariant = promptVariant;
    generation.translationContext = context;
    generation.policy = call.policy;
    std::shared_ptr<TranslationPipeline> pipeline = resolved->pipeline;
    run.generation = co_await pipeline->translate(generation);
    const TranslationGenerationResult& result = *run.generation;
    if (isCancelled()) throw CancelledFailure();

    QString output = result.text.trimmed();
    const bool repetitionReported = result.repetitionDetected || result.stopReason == QLatin1String("repeated_output");
    bool repetitionTrimmed = false;
    if (repetitionReported) {
      const QString cut = stripRepeatedTranslationTail(result.text).trimmed();
      if (!cut.isEmpty() && cut.size() < output.size()) {
        output = cut;
        repetitionTrimmed = true;
      }
    }
    if (output.isEmpty()) co_return failed(GenerationFailedFailure(), QStringLiteral("detokenize"));

    // Short Chinese runs left in a translation out of Chinese are translated alone; not in an output
    // the check refuses whatever the runs become (an echoed prompt, a cut-off or repeating answer):
    // the repair would spend a model run per span on it, and could translate a leaked label away.
    const bool refusedWhole =
        (repetitionReported && !repetitionTrimmed) || result.reachedTokenLimit || containsPromptLeakSignal(output);
    int residualRepairCount = 0;
    if (!refusedWhole && source->code.startsWith(QLatin1String("zh")) && !targetCode->startsWith(QLatin1String("zh"))) {
      QStringList spans;
      for (auto it = cjkResidualPattern().globalMatch(output); it.hasNext() && spans.size() < 4;) {
        const QString span = it.next().captured();
        if (span.size() < 25 && !spans.contains(span)) spans << span;
      }
      for (qsizetype index = 0; index < spans.size(); ++index) {
        if (isCancelled()) break;
        if (call.policy.deadlineAtMs && *call.policy.deadlineAtMs - QDateTime::currentMSecsSinceEpoch() < 1) break;
        TranslationGenerationRequest residual = generation;
        residual.requestId = requestId + QStringLiteral(":residual-%1").arg(index);
        residual.text = spans[index];
        residual.maxNewTokens = 48;
        const TranslationGenerationResult repaired = co_await pipeline->translate(std::move(residual));
        const QString translated = repaired.text.trimmed();
        if (translated.isEmpty() || repaired.reachedTokenLimit || repaired.repetitionDetected ||
            cjkResidualPattern().match(translated).hasMatch())
          continue;
        output = replaceResidualSpan(output, spans[index], translated);
        ++residualRepairCount;
      }
    }

    TranslationGuardResult guard;
    if (repetitionTrimmed || !repetitionReported) {
      guard = co_await guard_.evaluate(result.reachedTokenLimit, call.text, *targetCode, output);
    } else {
      guard = TranslationGuardResult{TranslationEscalationReason::repeatedOutput, {}, {}, {}};
    }
    bool abnormalLengthAccepted = false;
    if (guard.reason == TranslationEscalationReason::abnormalLength) {
      guard = TranslationGuardResult{std::nullopt, {}, guard.changedNumericTokens, guard.numericWarnings};
      abnormalLengthAccepted = true;
    }
    NamedModelJudgement judgement{.spec = *spec,
                                  .sourceCode = source->code,
                                  .detectedSource = sourceOption ? sourceOption->label : source->code,
                                  .detection = source->detection,
                                  .targetCode = *targetCode,
                                  .targetWasAutomatic = targetWasAutomatic,
                                  .output = output,
                                  .guard = guard,
                                  .finalGateResult = abnormalLengthAccepted ? QStringLiteral("accepted_with_warnings")
                                                                            : guard.finalGateResult(),
                                  .warnings = {},
                                  .residualRepairCount = residualRepairCount};
    if (!guard.accepted()) {
      const QString reason = translationEscalationReasonName(*guard.reason);
      run.judgement = std::move(judgement);
      co_return failed(GenerationFailedFailure(), QStringLiteral("unknown"),
                       {.executionReport = result.executionReport, .qualityFailureReason = reason});
    }

    QStringList& warnings = judgement.warnings;
    if (const auto novel = webNovelTranslationQualityWarning(source->code, call.text, *targetCode, output)) warnings << *novel;
    if (abnormalLengthAccepted) warnings << QStringLiteral("abnormal_length_require_review");
    if (repetitionTrimmed) warnings << QStringLiteral("repetition_trimmed");
    if (!guard.changedNumericTokens.isEmpty()) warnings << QStringLiteral("numeric_tokens_changed_require_review");
    if (!guard.numericWarnings.isEmpty()) warnings << QStringLiteral("numeric_tokens_require_review");
    run.judgement = std::move(judgement);
    run.origin = resolved->origin;
    run.resolveTiming = resolved->timing;
    run.elapsedMs = total.elapsed();
    co_return run;
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    const TranslationFailure failure = coerceTranslationFailure(error);
    FailureExtras extras;
    QString stage = failure.kind() == TranslationFailureKind::Cancelled ? QStringLiteral("cancelled") : QStringLiteral("unknown");
    try {
      std::rethrow_exception(error);
    } catch (const TranslationRuntimeFailure& host) {
      extras.hostFailure = HostRuntimeFailureFacts{
          host.failureCode(),    host.stage(), host.nativeStatus(), host.nativeReturnCode(), static_cast<double>(host.totalMs()),
          host.details().executionReport};
      extras.executionReport = host.details().executionReport;
      stage = host.stage();
    } catch (...) {
      if (run.generation) extras.executionReport = run.generation->executionReport;
    }
    co_return failed(failure, stage, std::move(extras));
  }
}

}  // namespace app
