// The path of a request that names its model: that model's languages, no escalation, the output
// trimmed of repetition, residual Chinese repaired and judged here.
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <cmath>

#include "app/core/translation/text/mechanical_repetition.h"
#include "app/core/translation/text/translation_failure_coercion.h"
#include "app/core/translation/catalog/translation_model_capabilities.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/text/translation_response.h"
#include "app/core/translation/text/translation_runtime_errors.h"
#include "app/core/translation/service/translation_explicit_call.h"
#include "app/core/translation/service/translation_request_fields.h"
#include "app/core/translation/timing/translation_timing_entries.h"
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

std::string sha256Hex(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

Json textList(const QStringList& list) {
  Json out = Json::array();
  for (const QString& item : list) out.push_back(item.toStdString());
  return out;
}

Json reportValue(const std::optional<Json>& report, const char* key) {
  if (!report || !report->is_object()) return Json();
  const auto it = report->find(key);
  return it == report->end() ? Json() : *it;
}

// Timing keys taken from the execution report, and the report keys they come from.
const std::pair<const char*, const char*> kReportTimingKeys[] = {{"provider", "provider"},
                                                                 {"actualBackend", "actual_backend"},
                                                                 {"device", "device"},
                                                                 {"fallbackReason", "fallback_reason"},
                                                                 {"tokenizerMs", "tokenizer_ms"},
                                                                 {"promptDecodeMs", "prompt_decode_ms"},
                                                                 {"decoderMs", "decoder_ms"},
                                                                 {"detokenizeMs", "detokenize_ms"},
                                                                 {"promptTokens", "prompt_tokens"},
                                                                 {"promptTokensPerSecond", "prompt_tokens_per_second"},
                                                                 {"generatedTokensPerSecond", "generated_tokens_per_second"},
                                                                 {"totalTokensPerSecond", "total_tokens_per_second"},
                                                                 {"formattedPromptTokens", "formatted_prompt_tokens"},
                                                                 {"eosTokenId", "eos_token_id"},
                                                                 {"sampledFinalTokenId", "sampled_final_token_id"},
                                                                 {"sampledFinalTokenIsEog", "sampled_final_token_is_eog"},
                                                                 {"chatTemplatePresent", "chat_template_present"},
                                                                 {"addGenerationPrompt", "add_generation_prompt"},
                                                                 {"promptVariant", "prompt_variant"}};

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
  Json detection;
};

// The source by the model's own languages; none when it cannot be named.
QCoro::Task<std::optional<Resolution>> resolveModelSource(const TranslationModelCapabilities& capabilities, QString label,
                                                          QString text, const LayeredLanguageIdentifier& identifier) {
  if (label == kAutoDetect) {
    const LanguageDetectionResult result = co_await identifier.detect(text);
    if (!result.reliable || !result.language) co_return std::nullopt;
    const auto code = capabilities.codeFor(*result.language);
    if (!code) co_return std::nullopt;
    co_return Resolution{*code, result.toJson()};
  }
  const auto code = capabilities.codeFor(label);
  if (!code || !capabilities.sourceCodes().contains(*code)) co_return std::nullopt;
  co_return Resolution{*code, LanguageDetectionResult{true, *code, 1.0, LanguageDetectionMethod::manual}.toJson()};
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

QCoro::Task<Json> TranslationInferenceService::translateExplicitModel(ExplicitCall call) {
  QElapsedTimer total;
  total.start();
  const Json& request = call.request;
  const std::optional<QString> givenId = common::textOf(request, "requestId");
  const QString requestId = givenId.value_or(QStringLiteral("anonymous"));
  std::optional<qint64> registryVerifyMs;
  std::optional<ResolvedTranslationPipeline> resolved;
  std::optional<TranslationGenerationResult> result;

  struct FailureExtras {
    std::optional<Json> executionReport;
    std::optional<QString> qualityFailureReason;
    std::optional<HostRuntimeFailureFacts> hostFailure;
  };
  const auto failureReply = [&](const TranslationFailure& failure, const QString& stage, FailureExtras extras = {}) {
    Json reply = TranslationResponse::failure(failure);
    reply["requestId"] = givenId ? Json(givenId->toStdString()) : Json();
    reply["trigger"] = translationTriggerName(call.policy.trigger).toStdString();
    reply["requestedModelId"] = call.requestedModelId.toStdString();
    ExplicitTimingInputs timing;
    timing.request = request;
    timing.executionReport = extras.executionReport.value_or(Json());
    timing.failureCode = failure.code();
    timing.failureStage = stage;
    timing.requestId = requestId;
    timing.resolveTiming = resolved ? resolved->timing : Json();
    if (result)
      timing.generation = GenerationTimingFacts{static_cast<double>(result->nativeRunMs),
                                                result->text,
                                                result->generatedTokens,
                                                result->stopReason,
                                                result->repetitionDetected,
                                                result->reachedTokenLimit};
    timing.hostFailure = extras.hostFailure;
    timing.sourceText = call.text;
    timing.totalElapsedMs = total.elapsed();
    timing.registryVerifyMs = registryVerifyMs;
    reply["translationTiming"] = explicitTranslationTiming(timing);
    std::optional<Json> report = extras.executionReport;
    if (!report && extras.hostFailure) report = extras.hostFailure->executionReport;
    if (!report && result) report = result->executionReport;
    if (report) reply["executionReport"] = *report;
    if (resolved) {
      reply["actualModelId"] = resolved->origin.modelId.toStdString();
      reply["effectiveModelId"] = resolved->origin.modelId.toStdString();
      reply["effectiveModelVersion"] = resolved->origin.effectiveModelVersion.toStdString();
    }
    if (extras.qualityFailureReason) reply["qualityFailureReason"] = extras.qualityFailureReason->toStdString();
    reply["requestedSourceLabel"] = call.sourceLabel.toStdString();
    reply["requestedTargetLabel"] = call.targetLabel.toStdString();
    return reply;
  };
  const QString validate = QStringLiteral("validate");

  const auto spec = TranslationModelCatalog::specForModelId(call.modelId);
  if (!spec || spec->profile() != call.profile) co_return failureReply(ModelContractMismatchFailure(), validate);
  const TranslationModelCapabilities capabilities = spec->capabilities();
  const auto source = co_await resolveModelSource(capabilities, call.sourceLabel, call.text, identifier_);
  if (!source) co_return failureReply(SourceLanguageRequiredFailure(), validate);
  std::optional<QString> targetCode = capabilities.codeFor(call.targetLabel);
  const bool targetWasAutomatic = call.targetLabel == kAutoTarget;
  if (!targetWasAutomatic && !targetCode) co_return failureReply(UnsupportedPairFailure(), validate);
  if (targetWasAutomatic)
    targetCode = automaticTargetForModel(capabilities, source->code, common::textOf(request, "lastExplicitNonChineseTarget"));
  if (targetCode == source->code) co_return failureReply(SameLanguageFailure(), validate);
  if (!targetCode || !capabilities.supports(source->code, *targetCode))
    co_return failureReply(UnsupportedPairFailure(), validate);
  QElapsedTimer verify;
  verify.start();
  const bool installed = co_await modelInstalled(*spec);
  registryVerifyMs = verify.elapsed();
  if (!installed) co_return failureReply(PackageMissingFailure(), validate);
  if (givenId && cache_.isCancelled(*givenId)) co_return failureReply(CancelledFailure(), QStringLiteral("cancelled"));

  const auto isCancelled = [this, givenId] { return givenId && cache_.isCancelled(*givenId); };
  try {
    resolved = co_await cache_.resolvePipeline(call.modelId, call.priority, givenId);
    if (!resolved) co_return failureReply(PackageMissingFailure(), validate);
    const auto sourceOption = capabilities.optionFor(source->code);
    const auto targetOption = capabilities.optionFor(*targetCode);
    const QString contextText = common::textOf(request, "translationContext").value_or(QString());
    const QString context = contextText.trimmed().isEmpty() ? defaultTranslationContextText() : contextText;
    const auto maxTokens = common::numberOf(request, "maxNewTokens");
    std::optional<QString> promptVariant;
    if (const auto variant = common::textOf(request, "promptVariant");
        common::isTrue(request, "diagnosticOnly") && variant && !variant->trimmed().isEmpty())
      promptVariant = variant->trimmed();

    TranslationGenerationRequest generation;
    generation.requestId = requestId;
    generation.text = call.text;
    generation.sourceLanguage = source->code;
    generation.targetLanguage = *targetCode;
    generation.maxNewTokens = maxTokens ? static_cast<int>(std::trunc(*maxTokens))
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
    result = co_await pipeline->translate(generation);
    if (isCancelled()) throw CancelledFailure();

    QString output = result->text.trimmed();
    const bool repetitionReported = result->repetitionDetected || result->stopReason == QLatin1String("repeated_output");
    bool repetitionTrimmed = false;
    if (repetitionReported) {
      const QString cut = stripRepeatedTranslationTail(result->text).trimmed();
      if (!cut.isEmpty() && cut.size() < output.size()) {
        output = cut;
        repetitionTrimmed = true;
      }
    }
    if (output.isEmpty()) co_return failureReply(GenerationFailedFailure(), QStringLiteral("detokenize"));

    // Short Chinese runs left in a translation out of Chinese are translated alone.
    int residualRepairCount = 0;
    if (source->code.startsWith(QLatin1String("zh")) && !targetCode->startsWith(QLatin1String("zh"))) {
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
      guard = co_await guard_.evaluate(result->reachedTokenLimit, call.text, *targetCode, output);
    } else {
      guard = TranslationGuardResult{TranslationEscalationReason::repeatedOutput, {}, {}, {}};
    }
    bool abnormalLengthAccepted = false;
    if (guard.reason == TranslationEscalationReason::abnormalLength) {
      guard = TranslationGuardResult{std::nullopt, {}, guard.changedNumericTokens, guard.numericWarnings};
      abnormalLengthAccepted = true;
    }
    const bool passed = guard.accepted();
    const QString finalGate = abnormalLengthAccepted ? QStringLiteral("accepted_with_warnings") : guard.finalGateResult();

    const std::optional<Json>& report = result->executionReport;
    const QByteArray outputBytes = output.toUtf8();
    const bool cacheHit = resolved->timing.value("pipelineCacheHit", false) == true;
    Json timing = Json::object();
    timing["requestId"] = requestId.toStdString();
    timing["parentRequestId"] = common::memberOrNull(request, "parentRequestId");
    timing["registryVerifyMs"] = *registryVerifyMs;
    if (resolved->timing.is_object())
      for (const auto& [key, value] : resolved->timing.items()) timing[key] = value;
    timing["nativeRunMs"] = result->nativeRunMs;
    timing["inputUtf8Bytes"] = call.text.toUtf8().size();
    timing["inputSha256"] = sha256Hex(call.text.toUtf8());
    timing["outputUtf8Bytes"] = passed ? outputBytes.size() : 0;
    Json nativeBytes = reportValue(report, "output_bytes");
    if (nativeBytes.is_null()) nativeBytes = reportValue(report, "nativeOutputUtf8Bytes");
    if (nativeBytes.is_null()) nativeBytes = result->text.toUtf8().size();
    timing["nativeOutputUtf8Bytes"] = nativeBytes;
    timing["acceptedOutputUtf8Bytes"] = passed ? outputBytes.size() : 0;
    Json nativeTokens = reportValue(report, "generated_tokens");
    if (nativeTokens.is_null()) nativeTokens = reportValue(report, "nativeGeneratedTokens");
    if (nativeTokens.is_null()) nativeTokens = result->generatedTokens;
    timing["nativeGeneratedTokens"] = nativeTokens;
    timing["acceptedOutput"] = passed;
    timing["translationOutputSha256"] = passed ? Json(sha256Hex(outputBytes)) : Json();
    timing["generatedTokens"] = result->generatedTokens;
    timing["stopReason"] = result->stopReason ? Json(result->stopReason->toStdString()) : Json();
    timing["repetitionDetected"] = result->repetitionDetected;
    timing["reachedTokenLimit"] = result->reachedTokenLimit;
    timing["translationTransport"] =
        spec->backend() == TranslationBackendKind::llamaCpp ? "native-utf8-text" : "worker-json-tensor";
    timing["translationCompactUsed"] = false;
    for (const auto& [key, from] : kReportTimingKeys) timing[key] = reportValue(report, from);
    timing["modelLoadMs"] = cacheHit ? Json(0) : reportValue(report, "model_load_ms");
    timing["contextInitMs"] = cacheHit ? Json(0) : reportValue(report, "context_init_ms");
    timing["fixtureId"] = common::memberOrNull(request, "fixtureId");
    timing["residualRepairCount"] = residualRepairCount;
    timing["missingCriticalTokens"] = textList(guard.missingCriticalTokens);
    timing["changedNumericTokens"] = textList(guard.changedNumericTokens);
    timing["numericWarnings"] = textList(guard.numericWarnings);
    timing["finalGateResult"] = finalGate.toStdString();
    timing["guardResult"] = passed ? "pass" : "fail";

    if (!passed) {
      const QString reason = translationEscalationReasonName(*guard.reason);
      Json reply = failureReply(GenerationFailedFailure(), QStringLiteral("unknown"),
                                {.executionReport = report, .qualityFailureReason = reason});
      reply["missingCriticalTokens"] = textList(guard.missingCriticalTokens);
      reply["changedNumericTokens"] = textList(guard.changedNumericTokens);
      reply["numericWarnings"] = textList(guard.numericWarnings);
      reply["finalGateResult"] = finalGate.toStdString();
      timing["totalElapsedMs"] = total.elapsed();
      timing["failureCode"] = "generationFailed";
      timing["failureStage"] = "unknown";
      reply["translationTiming"] = std::move(timing);
      co_return reply;
    }

    QStringList warnings;
    if (const auto novel = webNovelTranslationQualityWarning(source->code, call.text, *targetCode, output)) warnings << *novel;
    if (abnormalLengthAccepted) warnings << QStringLiteral("abnormal_length_require_review");
    if (repetitionTrimmed) warnings << QStringLiteral("repetition_trimmed");
    if (!guard.changedNumericTokens.isEmpty()) warnings << QStringLiteral("numeric_tokens_changed_require_review");
    if (!guard.numericWarnings.isEmpty()) warnings << QStringLiteral("numeric_tokens_require_review");

    const std::string profileName = translationProfileName(spec->profile()).toStdString();
    const std::string modelId = resolved->origin.modelId.toStdString();
    Json reply = Json::object();
    reply["ok"] = true;
    reply["text"] = output.toStdString();
    reply["via"] = nullptr;
    reply["detectedSource"] = sourceOption ? sourceOption->label.toStdString() : source->code.toStdString();
    reply["sourceLanguage"] = source->code.toStdString();
    reply["targetLanguage"] = targetCode->toStdString();
    reply["sourceLanguageDetection"] = source->detection;
    reply["targetWasAutomatic"] = targetWasAutomatic;
    reply["requestedProfile"] = translationProfileName(call.profile).toStdString();
    reply["effectiveProfile"] = profileName;
    reply["automaticallyEscalated"] = false;
    reply["escalationReason"] = nullptr;
    if (!warnings.isEmpty()) reply["qualityWarning"] = warnings.join(QLatin1Char(';')).toStdString();
    reply["attempts"] = 1;
    reply["elapsedMs"] = total.elapsed();
    reply["requestId"] = givenId ? Json(givenId->toStdString()) : Json();
    reply["trigger"] = translationTriggerName(call.policy.trigger).toStdString();
    reply["profile"] = profileName;
    reply["modelRevision"] = spec->revision().toStdString();
    reply["quantization"] = spec->quantization().toStdString();
    reply["modelReady"] = true;
    reply["requestedModelId"] = call.requestedModelId.toStdString();
    reply["actualModelId"] = modelId;
    reply["effectiveModelId"] = modelId;
    reply["effectiveModelVersion"] = resolved->origin.effectiveModelVersion.toStdString();
    reply["coreModelId"] = spec->modelId().toStdString();
    reply["coreModelVersion"] = spec->revision().toStdString();
    reply["fallbackUsed"] = false;
    reply["usedOpenCc"] = false;
    reply["executionReport"] = report.value_or(Json());
    timing["trigger"] = translationTriggerName(call.policy.trigger).toStdString();
    timing["totalElapsedMs"] = total.elapsed();
    timing["failureCode"] = nullptr;
    timing["failureStage"] = nullptr;
    timing["nativeStatus"] = reportValue(report, "native_status");
    timing["nativeReturnCode"] = reportValue(report, "native_return_code");
    timing["resourceQueueWaitMs"] = reportValue(report, "resource_queue_wait_ms");
    reply["translationTiming"] = std::move(timing);
    reply["qualityFailureReason"] = nullptr;
    reply["missingCriticalTokens"] = textList(guard.missingCriticalTokens);
    reply["changedNumericTokens"] = textList(guard.changedNumericTokens);
    reply["numericWarnings"] = textList(guard.numericWarnings);
    reply["finalGateResult"] = finalGate.toStdString();
    co_return reply;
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
          host.executionReport()};
      extras.executionReport = host.executionReport();
      stage = host.stage();
    } catch (...) {
      if (result) extras.executionReport = result->executionReport;
    }
    co_return failureReply(failure, stage, std::move(extras));
  }
}

}  // namespace app
