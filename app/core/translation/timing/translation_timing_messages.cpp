#include "app/core/translation/timing/translation_timing_messages.h"

#include <cmath>
#include <initializer_list>

#include <QCryptographicHash>

#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/catalog/translation_model_types.h"
#include "common/json_fields.h"

namespace app {

namespace {

// The prompt's facts: the timing's key and the runtime report's.
constexpr std::pair<const char*, const char*> kPromptFacts[] = {
    {"formattedPromptTokens", "formatted_prompt_tokens"},
    {"eosTokenId", "eos_token_id"},
    {"sampledFinalTokenId", "sampled_final_token_id"},
    {"sampledFinalTokenIsEog", "sampled_final_token_is_eog"},
    {"chatTemplatePresent", "chat_template_present"},
    {"addGenerationPrompt", "add_generation_prompt"},
    {"promptVariant", "prompt_variant"},
    {"promptPolicyId", "prompt_policy_id"},
    {"translationContextApplied", "translation_context_applied"},
    {"contextTokenEstimate", "context_token_estimate"}};

using common::Json;

const Json kNull;

// The first given member of the (map, key) pairs, else null.
Json firstGiven(std::initializer_list<std::pair<const Json*, const char*>> sources) {
  for (const auto& [map, key] : sources) {
    if (const Json* value = common::givenMemberOf(*map, key)) return *value;
  }
  return kNull;
}

Json objectOrEmpty(const Json* object) { return object ? *object : Json::object(); }

Json triggerName(const Json& request) {
  const Json* trigger = common::givenMemberOf(request, "trigger");
  const QString wire = trigger && trigger->is_string() ? QString::fromStdString(trigger->get<std::string>()) : QString();
  return translationTriggerName(translationTriggerFromWire(wire)).toStdString();
}

// The integer part of a finite number, else none.
std::optional<qint64> integerPart(const Json& value) {
  if (value.is_number_integer()) return value.get<qint64>();
  if (value.is_number_float() && std::isfinite(value.get<double>())) return static_cast<qint64>(value.get<double>());
  return std::nullopt;
}

Json orNull(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : kNull; }

}  // namespace

QString nativeFailureStage(const std::optional<QString>& stage) {
  static const QStringList stages{QStringLiteral("validate"),     QStringLiteral("tokenize"),
                                  QStringLiteral("prompt_decode"), QStringLiteral("sample"),
                                  QStringLiteral("token_decode"),  QStringLiteral("detokenize"),
                                  QStringLiteral("cancelled"),     QStringLiteral("deadlineExceeded"),
                                  QStringLiteral("unknown")};
  return stage && stages.contains(*stage) ? *stage : QStringLiteral("unknown");
}

Json translationLedgerEntry(const Json& request, const Json& reply, const common::Clock& clock) {
  const Json& q = request;
  const Json& a = reply;
  const Json t = objectOrEmpty(common::objectOf(reply, "translationTiming"));
  const Json r = objectOrEmpty(common::objectOf(reply, "executionReport"));
  const bool ok = common::isTrue(a, "ok");

  std::optional<QString> actualModelId = common::nonBlankText(a, "effectiveModelId");
  if (!actualModelId) actualModelId = common::nonBlankText(a, "actualModelId");
  if (!actualModelId) actualModelId = common::nonBlankText(q, "modelId");
  const std::optional<TranslationModelSpec> spec =
      actualModelId ? TranslationModelCatalog::specForModelId(*actualModelId) : std::nullopt;

  Json entry = Json::object();
  const Json* requestId = common::givenMemberOf(q, "requestId");
  entry["requestId"] = requestId ? *requestId : Json("translation-" + std::to_string(clock.wallMicros()));
  const Json* attempt = common::givenMemberOf(a, "attemptId");
  if (!attempt) attempt = common::givenMemberOf(q, "attemptId");
  const Json id = entry["requestId"];
  entry["attemptId"] = attempt ? *attempt : Json((id.is_string() ? id.get<std::string>() : id.dump()) + ":translation");
  entry["event"] = ok ? "translation_completed" : "translation_failed";
  entry["trigger"] = triggerName(q);
  entry["parentRequestId"] = firstGiven({{&q, "parentRequestId"}});
  entry["buildMode"] = "release";
  entry["modelId"] = actualModelId ? Json(actualModelId->toStdString()) : firstGiven({{&q, "modelId"}});
  entry["requestedModelId"] = firstGiven({{&q, "modelId"}});
  entry["actualModelId"] = orNull(actualModelId);
  Json version = firstGiven({{&a, "effectiveModelVersion"}, {&a, "modelVersion"}});
  if (version.is_null() && spec) version = spec->revision().toStdString();
  entry["modelVersion"] = version;
  entry["promptFamily"] = spec ? Json(translationPromptFamilyName(spec->promptFamily()).toStdString()) : kNull;
  entry["quantization"] = spec ? Json(spec->quantization().toStdString()) : kNull;
  entry["inputUtf8Bytes"] = firstGiven({{&t, "inputUtf8Bytes"}});
  entry["inputSha256"] = firstGiven({{&t, "inputSha256"}});
  entry["fixtureId"] = firstGiven({{&q, "fixtureId"}});
  entry["outputUtf8Bytes"] = firstGiven({{&t, "outputUtf8Bytes"}});
  entry["nativeOutputUtf8Bytes"] = firstGiven({{&t, "nativeOutputUtf8Bytes"}, {&r, "output_bytes"}});
  entry["acceptedOutputUtf8Bytes"] = firstGiven({{&t, "acceptedOutputUtf8Bytes"}});
  entry["nativeGeneratedTokens"] = firstGiven({{&t, "nativeGeneratedTokens"}, {&r, "generated_tokens"}});
  for (const char* key : {"acceptedOutput", "translationOutputSha256", "generatedTokens"})
    entry[key] = firstGiven({{&t, key}});
  const std::pair<const char*, const char*> timingThenReport[] = {
      {"promptTokens", "prompt_tokens"},
      {"promptTokensPerSecond", "prompt_tokens_per_second"},
      {"generatedTokensPerSecond", "generated_tokens_per_second"},
      {"totalTokensPerSecond", "total_tokens_per_second"}};
  for (const auto& [key, reportKey] : timingThenReport) entry[key] = firstGiven({{&t, key}, {&r, reportKey}});
  entry["stopReason"] = firstGiven({{&t, "stopReason"}});
  for (const char* key : {"repetitionDetected", "reachedTokenLimit"}) {
    const Json value = firstGiven({{&t, key}});
    entry[key] = value.is_null() ? Json(false) : value;
  }
  for (const auto& [key, reportKey] : kPromptFacts) entry[key] = firstGiven({{&t, key}, {&r, reportKey}});
  const std::pair<const char*, const char*> backendFacts[] = {
      {"requestedBackend", "requested_backend"}, {"actualBackend", "actual_backend"},
      {"provider", "provider"},                  {"device", "device"},
      {"actualGpuLayers", "actual_gpu_layers"},  {"fallbackReason", "fallback_reason"}};
  for (const auto& [key, reportKey] : backendFacts) entry[key] = firstGiven({{&r, reportKey}, {&t, key}});
  for (const char* key : {"pipelineCacheHit", "registryVerifyMs", "resourceQueueWaitMs", "pipelineResolveMs",
                          "totalElapsedMs"})
    entry[key] = firstGiven({{&t, key}});
  entry["failureCode"] = firstGiven({{&t, "failureCode"}, {&a, "failureCode"}, {&a, "code"}});
  for (const char* key : {"failureStage", "nativeStatus", "nativeReturnCode"})
    entry[key] = firstGiven({{&t, key}, {&a, key}});
  const std::pair<const char*, const char*> stageTimes[] = {
      {"modelLoadMs", "model_load_ms"}, {"contextInitMs", "context_init_ms"},
      {"tokenizerMs", "tokenizer_ms"},  {"promptDecodeMs", "prompt_decode_ms"},
      {"decoderMs", "decoder_ms"},      {"detokenizeMs", "detokenize_ms"}};
  for (const auto& [key, reportKey] : stageTimes) entry[key] = firstGiven({{&t, key}, {&r, reportKey}});
  entry["nativeRunMs"] = firstGiven({{&t, "nativeRunMs"}});
  entry["success"] = ok;
  entry["qualityFailureReason"] = firstGiven({{&a, "qualityFailureReason"}});
  for (const char* key : {"missingCriticalTokens", "changedNumericTokens", "numericWarnings", "finalGateResult"})
    entry[key] = firstGiven({{&t, key}});
  const Json guard = firstGiven({{&t, "guardResult"}});
  entry["guardResult"] = guard.is_null() ? Json(ok ? "pass" : "fail") : guard;
  for (const char* key : {"workloadClass", "modelStrategy"}) entry[key] = firstGiven({{&t, key}, {&a, key}, {&q, key}});
  entry["sourceTokenCount"] = firstGiven({{&t, "sourceTokenCount"}, {&a, "sourceTokenCount"}});
  for (const char* key : {"segmentIndex", "segmentCount"}) entry[key] = firstGiven({{&t, key}, {&a, key}, {&q, key}});
  for (const char* key : {"segmentElapsedMs", "firstSegmentRenderedMs", "allSegmentsRenderedMs", "segmentationMs",
                          "guardMs", "assembleMs"})
    entry[key] = firstGiven({{&t, key}});
  const int defaultCount = common::isTrue(t, "pipelineCacheHit") ? 0 : 1;
  for (const char* key : {"modelLoadCount", "inferenceHostStartCount"}) {
    const Json value = firstGiven({{&t, key}});
    entry[key] = value.is_null() ? Json(defaultCount) : value;
  }
  entry["failureReason"] = firstGiven({{&t, "failureReason"}});
  return entry;
}

Json explicitTranslationTiming(const ExplicitTimingInputs& in) {
  const Json noReport = Json::object();
  const Json& r = in.executionReport.is_object() ? in.executionReport
                  : in.hostFailure && in.hostFailure->executionReport.is_object() ? in.hostFailure->executionReport
                                                                                  : noReport;
  const Json p = in.resolveTiming.is_object() ? in.resolveTiming : Json::object();
  const auto& g = in.generation;
  const auto& h = in.hostFailure;
  const auto fromReport = [&r](const char* first, const char* second) { return firstGiven({{&r, first}, {&r, second}}); };
  const QByteArray source = in.sourceText.toUtf8();

  Json timing = Json::object();
  timing["requestId"] = in.requestId.toStdString();
  timing["trigger"] = translationTriggerName(in.trigger).toStdString();
  timing["parentRequestId"] = orNull(in.parentRequestId);
  timing["registryVerifyMs"] = in.registryVerifyMs ? Json(*in.registryVerifyMs) : kNull;
  for (const auto& [key, value] : p.items()) timing[key] = value;
  timing["pipelineCacheHit"] = firstGiven({{&p, "pipelineCacheHit"}});
  timing["pipelineResolveMs"] = firstGiven({{&p, "pipelineResolveMs"}});
  timing["resourceQueueWaitMs"] = fromReport("resource_queue_wait_ms", "resourceQueueWaitMs");
  timing["nativeRunMs"] = g && g->nativeRunMs ? Json(*g->nativeRunMs) : h && h->totalMs ? Json(*h->totalMs) : kNull;
  timing["totalElapsedMs"] = in.totalElapsedMs;
  timing["inputUtf8Bytes"] = source.size();
  timing["inputSha256"] = QCryptographicHash::hash(source, QCryptographicHash::Sha256).toHex().toStdString();
  timing["outputUtf8Bytes"] = 0;
  Json nativeOutput = fromReport("output_bytes", "nativeOutputUtf8Bytes");
  if (nativeOutput.is_null()) nativeOutput = g ? g->text.toUtf8().size() : 0;
  timing["nativeOutputUtf8Bytes"] = nativeOutput;
  timing["acceptedOutputUtf8Bytes"] = 0;
  const Json nativeTokens = fromReport("generated_tokens", "nativeGeneratedTokens");
  timing["nativeGeneratedTokens"] = nativeTokens;
  timing["acceptedOutput"] = false;
  timing["translationOutputSha256"] = kNull;
  timing["generatedTokens"] = g ? g->generatedTokens : integerPart(nativeTokens).value_or(0);
  timing["promptTokens"] = fromReport("prompt_tokens", "promptTokens");
  timing["promptTokensPerSecond"] = fromReport("prompt_tokens_per_second", "promptTokensPerSecond");
  timing["generatedTokensPerSecond"] = fromReport("generated_tokens_per_second", "generatedTokensPerSecond");
  timing["totalTokensPerSecond"] = fromReport("total_tokens_per_second", "totalTokensPerSecond");
  timing["stopReason"] =
      g && g->stopReason ? Json(g->stopReason->toStdString()) : fromReport("stop_reason", "stopReason");
  const auto flag = [&](bool fromGeneration, const char* first, const char* second) {
    if (g) return fromGeneration;
    const Json value = fromReport(first, second);
    return value.is_boolean() && value.get<bool>();
  };
  timing["repetitionDetected"] = flag(g && g->repetitionDetected, "repetition_detected", "repetitionDetected");
  timing["reachedTokenLimit"] = flag(g && g->reachedTokenLimit, "reached_token_limit", "reachedTokenLimit");
  timing["failureCode"] = h ? Json(h->failureCode.toStdString()) : orNull(in.failureCode);
  timing["failureStage"] = nativeFailureStage(h ? std::optional<QString>(h->stage) : in.failureStage).toStdString();
  timing["nativeStatus"] = h && h->nativeStatus ? Json(h->nativeStatus->toStdString())
                                                : fromReport("native_status", "nativeStatus");
  const std::optional<qint64> returnCode =
      h && h->nativeReturnCode ? h->nativeReturnCode : integerPart(fromReport("native_return_code", "nativeReturnCode"));
  timing["nativeReturnCode"] = returnCode ? Json(*returnCode) : kNull;
  timing["requestedBackend"] = fromReport("requested_backend", "requestedBackend");
  timing["actualBackend"] = fromReport("actual_backend", "actualBackend");
  timing["provider"] = fromReport("provider", "provider");
  timing["device"] = fromReport("device", "device");
  timing["actualGpuLayers"] = fromReport("actual_gpu_layers", "actualGpuLayers");
  timing["fallbackReason"] = fromReport("fallback_reason", "fallbackReason");
  const bool cacheHit = common::isTrue(p, "pipelineCacheHit");
  timing["modelLoadMs"] = cacheHit ? Json(0) : fromReport("model_load_ms", "modelLoadMs");
  timing["contextInitMs"] = cacheHit ? Json(0) : fromReport("context_init_ms", "contextInitMs");
  timing["tokenizerMs"] = fromReport("tokenizer_ms", "tokenizerMs");
  timing["promptDecodeMs"] = fromReport("prompt_decode_ms", "promptDecodeMs");
  timing["decoderMs"] = fromReport("decoder_ms", "decoderMs");
  timing["detokenizeMs"] = fromReport("detokenize_ms", "detokenizeMs");
  for (const auto& [key, reportKey] : kPromptFacts) timing[key] = fromReport(reportKey, key);
  timing["guardResult"] = in.failureCode ? Json("fail") : kNull;
  return timing;
}

Json profileFailureTiming(const std::optional<ProfileAttemptFacts>& lastAttempt, const std::optional<QString>& parentRequestId,
                          const std::optional<QString>& qualityFailureReason, const QString& requestId,
                          const QString& sourceText, qint64 elapsedMs, TranslationTrigger trigger) {
  Json timing = Json::object();
  timing["requestId"] = requestId.toStdString();
  timing["trigger"] = translationTriggerName(trigger).toStdString();
  timing["parentRequestId"] = orNull(parentRequestId);
  timing["inputUtf8Bytes"] = sourceText.toUtf8().size();
  timing["outputUtf8Bytes"] = 0;
  timing["generatedTokens"] = lastAttempt ? lastAttempt->generatedTokens : 0;
  timing["stopReason"] = lastAttempt ? orNull(lastAttempt->stopReason) : kNull;
  timing["repetitionDetected"] = lastAttempt && lastAttempt->repetitionDetected;
  timing["reachedTokenLimit"] = lastAttempt && lastAttempt->reachedTokenLimit;
  timing["nativeRunMs"] = elapsedMs;
  timing["qualityFailureReason"] = orNull(qualityFailureReason);
  return timing;
}

}  // namespace app
