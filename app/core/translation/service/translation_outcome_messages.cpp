#include "app/core/translation/service/translation_outcome_messages.h"

#include <QCryptographicHash>


#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/catalog/requested_translation_model.h"
#include "app/core/translation/text/translation_languages.h"
#include "app/core/translation/text/translation_reply_messages.h"
#include "app/core/translation/timing/translation_timing_messages.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

// --- the reply --------------------------------------------------------------------------------

std::string text(const QString& value) { return value.toStdString(); }

Json textOrNull(const std::optional<QString>& value) { return value ? Json(value->toStdString()) : Json(); }

Json textList(const QStringList& list) {
  Json out = Json::array();
  for (const QString& item : list) out.push_back(item.toStdString());
  return out;
}

std::string sha256Hex(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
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

// The report of the last attempt that has one, else null.
Json lastExecutionReport(const TranslationEscalationOutcome& outcome) {
  for (auto it = outcome.attemptLog.rbegin(); it != outcome.attemptLog.rend(); ++it)
    if (it->executionReport) return *it->executionReport;
  return Json();
}

Json refusalReply(const TranslationRefusal& refusal) {
  return encodeTranslationFailure(refusal.failure, refusal.detection);
}

// The keys of the profile provenance.
Json profileProvenance(TranslationQualityProfile profile, const std::optional<TranslationPipelineOrigin>& origin,
                       const LanguageDetectionResult& detection, const QString& sourceCode, const QString& targetCode,
                       TranslationQualityProfile requestedModelProfile) {
  const TranslationModelSpec spec = TranslationModelCatalog::specFor(profile);
  Json out = Json::object();
  out["profile"] = translationProfileName(profile).toStdString();
  out["modelRevision"] = origin ? Json() : Json(spec.revision().toStdString());
  out["quantization"] = origin ? Json() : Json(spec.quantization().toStdString());
  out["modelReady"] = origin.has_value();
  out["requestedModelId"] = requestedTranslationModelIdFor(requestedModelProfile);
  TranslationProvenance provenance;
  if (origin) {
    provenance.effectiveModelId = origin->modelId;
    provenance.effectiveModelVersion = origin->effectiveModelVersion;
    provenance.fallbackUsed = origin->fallbackUsed;
  }
  provenance.profile = translationProfileName(profile);
  provenance.coreModelId = spec.modelId();
  provenance.coreModelVersion = spec.revision();
  provenance.sourceLanguage = sourceCode;
  provenance.targetLanguage = targetCode;
  provenance.detectionMethod = languageDetectionMethodName(detection.method);
  provenance.detectionConfidence = detection.confidence;
  provenance.usedOpenCc = sourceCode == QLatin1String("zh-Hant") || targetCode == QLatin1String("zh-Hant");
  writeTranslationProvenance(provenance, out);
  return out;
}

Json profileReply(const ProfileTranslationRun& run) {
  const TranslationEscalationOutcome& outcome = run.escalation;
  const Json report = lastExecutionReport(outcome);
  if (!outcome.failureCode) {
    const Json detection = encodeLanguageDetection(run.detection);
    Json reply = Json::object();
    reply["ok"] = true;
    reply["text"] = text(run.text);
    reply["via"] = nullptr;
    reply["detectedSource"] = text(TranslationLanguages::labelFor(run.sourceCode));
    reply["sourceLanguage"] = text(run.sourceCode);
    reply["sourceLanguageDetection"] = detection;
    reply["targetLanguage"] = text(run.targetCode);
    reply["targetWasAutomatic"] = run.targetWasAutomatic;
    reply["requestedProfile"] = text(translationProfileName(outcome.requestedProfile));
    reply["effectiveProfile"] = text(translationProfileName(outcome.effectiveProfile));
    reply["automaticallyEscalated"] = outcome.automaticallyEscalated;
    reply["escalationReason"] =
        outcome.escalationReason ? Json(text(translationEscalationReasonName(*outcome.escalationReason))) : Json();
    reply["qualityWarning"] = run.warnings.isEmpty() ? Json() : Json(text(run.warnings.join(QLatin1Char(';'))));
    reply["attempts"] = outcome.attempts;
    reply["elapsedMs"] = outcome.elapsedMs + run.openCcMs;
    reply["trigger"] = text(translationTriggerName(run.trigger));
    reply["executionReport"] = report;
    reply.update(profileProvenance(outcome.effectiveProfile, outcome.origin, run.detection, run.sourceCode, run.targetCode,
                                   outcome.effectiveProfile));
    return reply;
  }

  Json reply = encodeTranslationFailure(TranslationFailure::fromCode(outcome.failureCode));
  std::optional<ProfileAttemptFacts> last;
  if (!outcome.attemptLog.empty()) {
    const TranslationAttempt& attempt = outcome.attemptLog.back();
    last =
        ProfileAttemptFacts{attempt.generatedTokens, attempt.stopReason, attempt.repetitionDetected, attempt.reachedTokenLimit};
  }
  const Json originId = outcome.origin ? Json(text(outcome.origin->modelId)) : Json();
  reply["requestId"] = textOrNull(run.requestId);
  reply["requestedProfile"] = text(translationProfileName(outcome.requestedProfile));
  reply["effectiveProfile"] = text(translationProfileName(outcome.effectiveProfile));
  reply["automaticallyEscalated"] = outcome.automaticallyEscalated;
  reply["escalationReason"] =
      textOrNull(outcome.escalationReason ? std::optional<QString>(translationEscalationReasonName(*outcome.escalationReason))
                                          : std::nullopt);
  reply["professionalAttempted"] = outcome.professionalAttempted;
  reply["professionalAccepted"] = outcome.professionalAccepted;
  reply["professionalInstalled"] = outcome.professionalInstalled;
  reply["attempts"] = outcome.attempts;
  reply["elapsedMs"] = outcome.elapsedMs;
  reply["qualityFailureReason"] = textOrNull(run.qualityFailureReason);
  reply["requestedModelId"] = requestedTranslationModelIdFor(outcome.requestedProfile);
  reply["actualModelId"] = originId;
  reply["effectiveModelId"] = originId;
  reply["trigger"] = text(translationTriggerName(run.trigger));
  reply["effectiveModelVersion"] = outcome.origin ? Json(text(outcome.origin->effectiveModelVersion)) : Json();
  reply["executionReport"] = report;
  reply["translationTiming"] =
      profileFailureTiming(last, run.parentRequestId, run.qualityFailureReason,
                           run.requestId.value_or(QStringLiteral("anonymous")), run.sourceText, outcome.elapsedMs, run.trigger);
  return reply;
}

// The timing of a named model's judged output.
Json judgedTiming(const NamedModelTranslationRun& run, const NamedModelJudgement& judgement) {
  const TranslationGenerationResult& result = *run.generation;
  const std::optional<Json>& report = result.executionReport;
  const bool passed = judgement.guard.accepted();
  const QByteArray outputBytes = judgement.output.toUtf8();
  const bool cacheHit = run.resolveTiming.value("pipelineCacheHit", false) == true;
  Json timing = Json::object();
  timing["requestId"] = text(run.requestId.value_or(QStringLiteral("anonymous")));
  timing["parentRequestId"] = textOrNull(run.parentRequestId);
  timing["registryVerifyMs"] = *run.registryVerifyMs;
  if (run.resolveTiming.is_object())
    for (const auto& [key, value] : run.resolveTiming.items()) timing[key] = value;
  timing["nativeRunMs"] = result.nativeRunMs;
  timing["inputUtf8Bytes"] = run.sourceText.toUtf8().size();
  timing["inputSha256"] = sha256Hex(run.sourceText.toUtf8());
  timing["outputUtf8Bytes"] = passed ? outputBytes.size() : 0;
  Json nativeBytes = reportValue(report, "output_bytes");
  if (nativeBytes.is_null()) nativeBytes = reportValue(report, "nativeOutputUtf8Bytes");
  if (nativeBytes.is_null()) nativeBytes = result.text.toUtf8().size();
  timing["nativeOutputUtf8Bytes"] = nativeBytes;
  timing["acceptedOutputUtf8Bytes"] = passed ? outputBytes.size() : 0;
  Json nativeTokens = reportValue(report, "generated_tokens");
  if (nativeTokens.is_null()) nativeTokens = reportValue(report, "nativeGeneratedTokens");
  if (nativeTokens.is_null()) nativeTokens = result.generatedTokens;
  timing["nativeGeneratedTokens"] = nativeTokens;
  timing["acceptedOutput"] = passed;
  timing["translationOutputSha256"] = passed ? Json(sha256Hex(outputBytes)) : Json();
  timing["generatedTokens"] = result.generatedTokens;
  timing["stopReason"] = textOrNull(result.stopReason);
  timing["repetitionDetected"] = result.repetitionDetected;
  timing["reachedTokenLimit"] = result.reachedTokenLimit;
  timing["translationTransport"] =
      judgement.spec.backend() == TranslationBackendKind::llamaCpp ? "native-utf8-text" : "worker-json-tensor";
  timing["translationCompactUsed"] = false;
  for (const auto& [key, from] : kReportTimingKeys) timing[key] = reportValue(report, from);
  timing["modelLoadMs"] = cacheHit ? Json(0) : reportValue(report, "model_load_ms");
  timing["contextInitMs"] = cacheHit ? Json(0) : reportValue(report, "context_init_ms");
  timing["fixtureId"] = textOrNull(run.fixtureId);
  timing["residualRepairCount"] = judgement.residualRepairCount;
  timing["missingCriticalTokens"] = textList(judgement.guard.missingCriticalTokens);
  timing["changedNumericTokens"] = textList(judgement.guard.changedNumericTokens);
  timing["numericWarnings"] = textList(judgement.guard.numericWarnings);
  timing["finalGateResult"] = text(judgement.finalGateResult);
  timing["guardResult"] = passed ? "pass" : "fail";
  return timing;
}

Json namedModelFailureReply(const NamedModelTranslationRun& run) {
  const TranslationFailure& failure = *run.failure;
  Json reply = encodeTranslationFailure(failure);
  reply["requestId"] = textOrNull(run.requestId);
  reply["trigger"] = text(translationTriggerName(run.trigger));
  reply["requestedModelId"] = text(run.requestedModelId);
  ExplicitTimingInputs timing;
  timing.trigger = run.trigger;
  timing.parentRequestId = run.parentRequestId;
  timing.executionReport = run.executionReport.value_or(Json());
  timing.failureCode = failure.code();
  timing.failureStage = run.failureStage;
  timing.requestId = run.requestId.value_or(QStringLiteral("anonymous"));
  timing.resolveTiming = run.resolveTiming;
  if (const auto& result = run.generation)
    timing.generation = GenerationTimingFacts{static_cast<double>(result->nativeRunMs),
                                              result->text,
                                              result->generatedTokens,
                                              result->stopReason,
                                              result->repetitionDetected,
                                              result->reachedTokenLimit};
  timing.hostFailure = run.hostFailure;
  timing.sourceText = run.sourceText;
  timing.totalElapsedMs = run.elapsedMs;
  timing.registryVerifyMs = run.registryVerifyMs;
  reply["translationTiming"] = explicitTranslationTiming(timing);
  std::optional<Json> report = run.executionReport;
  if (!report && run.hostFailure) report = run.hostFailure->executionReport;
  if (!report && run.generation) report = run.generation->executionReport;
  if (report) reply["executionReport"] = *report;
  if (run.origin) {
    reply["actualModelId"] = text(run.origin->modelId);
    reply["effectiveModelId"] = text(run.origin->modelId);
    reply["effectiveModelVersion"] = text(run.origin->effectiveModelVersion);
  }
  if (run.qualityFailureReason) reply["qualityFailureReason"] = text(*run.qualityFailureReason);
  reply["requestedSourceLabel"] = text(run.sourceLabel);
  reply["requestedTargetLabel"] = text(run.targetLabel);
  if (!run.judgement) return reply;

  // An output the output check refused.
  const NamedModelJudgement& judgement = *run.judgement;
  reply["missingCriticalTokens"] = textList(judgement.guard.missingCriticalTokens);
  reply["changedNumericTokens"] = textList(judgement.guard.changedNumericTokens);
  reply["numericWarnings"] = textList(judgement.guard.numericWarnings);
  reply["finalGateResult"] = text(judgement.finalGateResult);
  Json judged = judgedTiming(run, judgement);
  judged["totalElapsedMs"] = run.elapsedMs;
  judged["failureCode"] = "generationFailed";
  judged["failureStage"] = "unknown";
  reply["translationTiming"] = std::move(judged);
  return reply;
}

Json namedModelReply(const NamedModelTranslationRun& run) {
  if (run.failure) return namedModelFailureReply(run);
  const NamedModelJudgement& judgement = *run.judgement;
  const TranslationModelSpec& spec = judgement.spec;
  const std::optional<Json>& report = run.generation->executionReport;
  const std::string profileName = text(translationProfileName(spec.profile()));
  const std::string modelId = text(run.origin->modelId);
  Json reply = Json::object();
  reply["ok"] = true;
  reply["text"] = text(judgement.output);
  reply["via"] = nullptr;
  reply["detectedSource"] = text(judgement.detectedSource);
  reply["sourceLanguage"] = text(judgement.sourceCode);
  reply["targetLanguage"] = text(judgement.targetCode);
  reply["sourceLanguageDetection"] = encodeLanguageDetection(judgement.detection);
  reply["targetWasAutomatic"] = judgement.targetWasAutomatic;
  reply["requestedProfile"] = text(translationProfileName(run.requestedProfile));
  reply["effectiveProfile"] = profileName;
  reply["automaticallyEscalated"] = false;
  reply["escalationReason"] = nullptr;
  if (!judgement.warnings.isEmpty()) reply["qualityWarning"] = text(judgement.warnings.join(QLatin1Char(';')));
  reply["attempts"] = 1;
  reply["elapsedMs"] = run.elapsedMs;
  reply["requestId"] = textOrNull(run.requestId);
  reply["trigger"] = text(translationTriggerName(run.trigger));
  reply["profile"] = profileName;
  reply["modelRevision"] = text(spec.revision());
  reply["quantization"] = text(spec.quantization());
  reply["modelReady"] = true;
  reply["requestedModelId"] = text(run.requestedModelId);
  reply["actualModelId"] = modelId;
  reply["effectiveModelId"] = modelId;
  reply["effectiveModelVersion"] = text(run.origin->effectiveModelVersion);
  reply["coreModelId"] = text(spec.modelId());
  reply["coreModelVersion"] = text(spec.revision());
  reply["fallbackUsed"] = false;
  reply["usedOpenCc"] = false;
  reply["executionReport"] = report.value_or(Json());
  Json timing = judgedTiming(run, judgement);
  timing["trigger"] = text(translationTriggerName(run.trigger));
  timing["totalElapsedMs"] = run.elapsedMs;
  timing["failureCode"] = nullptr;
  timing["failureStage"] = nullptr;
  timing["nativeStatus"] = reportValue(report, "native_status");
  timing["nativeReturnCode"] = reportValue(report, "native_return_code");
  timing["resourceQueueWaitMs"] = reportValue(report, "resource_queue_wait_ms");
  reply["translationTiming"] = std::move(timing);
  reply["qualityFailureReason"] = nullptr;
  reply["missingCriticalTokens"] = textList(judgement.guard.missingCriticalTokens);
  reply["changedNumericTokens"] = textList(judgement.guard.changedNumericTokens);
  reply["numericWarnings"] = textList(judgement.guard.numericWarnings);
  reply["finalGateResult"] = text(judgement.finalGateResult);
  return reply;
}

}  // namespace

Json encodeTranslationOutcome(const TranslationOutcome& outcome) {
  if (const auto* refusal = std::get_if<TranslationRefusal>(&outcome)) return refusalReply(*refusal);
  if (const auto* profile = std::get_if<ProfileTranslationRun>(&outcome)) return profileReply(*profile);
  return namedModelReply(std::get<NamedModelTranslationRun>(outcome));
}

}  // namespace app
