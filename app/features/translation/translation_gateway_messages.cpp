#include "app/features/translation/translation_gateway_messages.h"

#include "app/core/foundation/channel/channel_error.h"
#include "app/core/translation/cloud/cloud_translation_messages.h"
#include "app/core/translation/cloud/cloud_translation_wire.h"
#include "app/core/translation/text/translation_trigger.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

using common::textOf;

std::string utf8(const QString& text) { return text.toStdString(); }

Json givenOr(const Json* given, Json fallback) { return given ? *given : fallback; }

TranslationModelStatusEntry modelFrom(const Json& entry) {
  return {.modelId = textOf(entry, "modelId"),
          .id = textOf(entry, "id"),
          .installed = common::boolOf(entry, "installed"),
          .downloadState = textOf(entry, "downloadState"),
          .progress = common::finiteNumberOf(entry, "progress"),
          .remainingSeconds = common::finiteNumberOf(entry, "remainingSeconds"),
          .errorCode = textOf(entry, "errorCode"),
          .errorMessage = textOf(entry, "errorMessage")};
}

TranslationPairEntry pairFrom(const Json& pair) {
  return {.source = textOf(pair, "source").value_or(QString()),
          .target = textOf(pair, "target").value_or(QString()),
          .installed = common::boolOf(pair, "installed").value_or(false),
          .available = common::boolOf(pair, "available").value_or(false)};
}

TranslationProfileEntry profileFrom(const Json& profile) {
  return {.code = textOf(profile, "code"), .installed = common::boolOf(profile, "installed").value_or(false)};
}

// The map items of a list, decoded; none when there is no list.
template <class T>
std::vector<T> mapItems(const Json* list, T (*decode)(const Json&)) {
  std::vector<T> items;
  if (list)
    for (const Json& item : *list)
      if (item.is_object()) items.push_back(decode(item));
  return items;
}

QString stableTranslationFailureCode(const QString& code) {
  const QString upper = code.toUpper();
  if (upper.contains(QStringLiteral("CANCEL"))) return QStringLiteral("cancelled");
  if (upper.contains(QStringLiteral("BAD_ARGS"))) return QStringLiteral("modelContractMismatch");
  if (upper.contains(QStringLiteral("LOAD")) || upper.contains(QStringLiteral("MODEL")))
    return QStringLiteral("inferenceUnavailable");
  if (upper.contains(QStringLiteral("RUN")) || upper.contains(QStringLiteral("GENERATION")))
    return QStringLiteral("generationFailed");
  return QStringLiteral("inferenceUnavailable");
}

Json platformTranslationFailure(const QString& errorCode, const Json& rawDetails) {
  const Json details = rawDetails.is_object() ? rawDetails : Json::object();
  const auto failureCodeValue = details.find("failureCode");
  const QString failureCode = failureCodeValue != details.end() && failureCodeValue->is_string()
                                  ? QString::fromStdString(failureCodeValue->get<std::string>())
                                  : errorCode;
  const QString code = stableTranslationFailureCode(failureCode);
  const Json stage = givenOr(common::givenMemberOf(details, "failureStage"), "unknown");
  const Json nativeStatus = givenOr(common::givenMemberOf(details, "nativeStatus"), "native_runtime_failed");
  const Json nativeReturnCode = givenOr(common::givenMemberOf(details, "nativeReturnCode"), 0);
  Json timing = {{"totalElapsedMs", common::memberOrNull(details, "totalMs")},
                 {"failureCode", utf8(failureCode)},
                 {"failureStage", stage},
                 {"nativeStatus", nativeStatus},
                 {"nativeReturnCode", nativeReturnCode}};
  for (const char* key : {"tokenizerMs", "promptDecodeMs", "decoderMs", "detokenizeMs", "requestedBackend", "actualBackend",
                          "provider", "device", "actualGpuLayers", "fallbackReason", "modelLoadMs", "contextInitMs"})
    timing[key] = common::memberOrNull(details, key);
  const char* message = code == "cancelled"               ? "翻译已取消"
                        : code == "modelContractMismatch" ? "翻译模型版本不兼容，请重新下载"
                        : code == "generationFailed"      ? "翻译未生成结果，请重试"
                                                          : "翻译服务暂不可用，请重试";
  return Json{{"ok", false},
              {"code", utf8(code)},
              {"failureCode", utf8(failureCode)},
              {"failureStage", stage},
              {"nativeStatus", nativeStatus},
              {"nativeReturnCode", nativeReturnCode},
              {"totalElapsedMs", common::memberOrNull(details, "totalMs")},
              {"executionReport", common::memberOrNull(details, "executionReport")},
              {"translationTiming", std::move(timing)},
              {"error", message}};
}

Json stableGatewayFailure() {
  return Json{{"ok", false},
              {"code", "inferenceUnavailable"},
              {"failureCode", "inferenceUnavailable"},
              {"failureStage", "unknown"},
              {"nativeStatus", "gateway_unavailable"},
              {"nativeReturnCode", 0},
              {"error", "翻译服务暂不可用，请重试"}};
}

TranslationTiming timingFrom(const Json& map) {
  TranslationTiming timing;
  timing.mainWindowMap = map;
  timing.stopReason = textOf(map, "stopReason");
  timing.reachedTokenLimit = common::isTrue(map, "reachedTokenLimit");
  timing.generatedTokensPerSecond = common::numberOf(map, "generatedTokensPerSecond");
  timing.actualBackend = textOf(map, "actualBackend");
  return timing;
}

}  // namespace

TranslationReply decodeTranslationReply(const Json& reply) {
  TranslationReply r;
  r.ok = common::isTrue(reply, "ok");
  r.code = textOf(reply, "code");
  r.failureCode = textOf(reply, "failureCode");
  r.error = textOf(reply, "error");
  r.text = textOf(reply, "text");
  r.translation = textOf(reply, "translation");
  r.stopReason = textOf(reply, "stopReason");
  r.reachedTokenLimit = common::isTrue(reply, "reachedTokenLimit");
  r.qualityFailureReason = textOf(reply, "qualityFailureReason");
  r.qualityWarning = textOf(reply, "qualityWarning");

  TranslationProvenance& provenance = r.provenance;
  provenance.effectiveModelId = textOf(reply, "effectiveModelId");
  provenance.effectiveModelVersion = textOf(reply, "effectiveModelVersion");
  const std::optional<bool> fallbackUsed = common::boolOf(reply, "fallbackUsed");
  provenance.fallbackUsed = fallbackUsed ? *fallbackUsed : common::isTrue(reply, "usedFallbackModel");
  provenance.coreModelId = textOf(reply, "coreModelId");
  provenance.coreModelVersion = textOf(reply, "coreModelVersion");
  provenance.sourceLanguage = textOf(reply, "sourceLanguage");
  provenance.targetLanguage = textOf(reply, "targetLanguage");
  if (const Json* detection = common::objectOf(reply, "sourceLanguageDetection")) {
    provenance.detectionMethod = textOf(*detection, "method");
    provenance.detectionConfidence = common::numberOf(*detection, "confidence");
  }
  provenance.usedOpenCc = common::isTrue(reply, "usedOpenCc");
  r.detectedSource = textOf(reply, "detectedSource");
  r.mixedSourceLanguages = common::isTrue(reply, "mixedSourceLanguages");
  r.modelId = textOf(reply, "modelId");
  r.modelVersion = textOf(reply, "modelVersion");
  r.actualModelId = textOf(reply, "actualModelId");
  r.languagePackId = textOf(reply, "languagePackId");
  r.languagePackVersion = textOf(reply, "languagePackVersion");
  r.automaticallyEscalated = common::isTrue(reply, "automaticallyEscalated");
  if (const Json* report = common::objectOf(reply, "executionReport")) {
    r.executionBackend = textOf(*report, "actual_backend");
    if (!r.executionBackend) r.executionBackend = textOf(*report, "actualBackend");
  }
  if (const Json* timing = common::objectOf(reply, "translationTiming")) r.timing = timingFrom(*timing);

  if (const Json* lines = common::arrayOf(reply, "lines"))
    for (const Json& line : *lines)
      if (const std::optional<QString> text = textOf(line, "text")) r.lineTexts.push_back(*text);
  if (const Json* breakdown = common::arrayOf(reply, "languageBreakdown"))
    for (const Json& entry : *breakdown)
      if (const std::optional<double> count = common::numberOf(entry, "count")) r.languageCounts.push_back(*count);
  r.languageReliable = common::isTrue(reply, "languageReliable");
  r.detectedLanguage = textOf(reply, "detectedLanguage");
  r.languageDetectionMethod = textOf(reply, "languageDetectionMethod");

  r.detectedSourceLanguage = textOf(reply, "detectedSourceLanguage");
  if (const Json* warnings = common::arrayOf(reply, "warnings")) {
    QStringList texts;
    for (const Json& warning : *warnings)
      if (warning.is_string() && !warning.get<std::string>().empty()) texts.push_back(QString::fromStdString(warning.get<std::string>()));
    r.warnings = texts;
  }
  if (const std::optional<double> status = common::numberOf(reply, "providerStatusCode")) r.providerStatusCode = static_cast<int>(*status);
  r.providerResponseBody = textOf(reply, "providerResponseBody");
  r.providerErrorCode = textOf(reply, "providerErrorCode");
  r.wireMap = reply;
  return r;
}

TranslationReply stableGatewayReply() { return decodeTranslationReply(stableGatewayFailure()); }

TranslationReply badWarmUpReply() { return decodeTranslationReply(Json{{"ok", false}, {"code", "badResponse"}}); }

Json encodeTranslationTiming(const TranslationTiming& timing) {
  const TranslationTimingFacts& f = timing.facts;
  Json map = timing.mainWindowMap.is_object() ? timing.mainWindowMap : Json::object();
  if (f.requestId) map["requestId"] = utf8(*f.requestId);
  if (f.inputUtf8Bytes) {
    map["inputUtf8Bytes"] = *f.inputUtf8Bytes;
    map["outputUtf8Bytes"] = 0;
    map["failureCode"] = common::jsonOrNull(f.failureCode);
  }
  if (f.qualityFailureReason) map["qualityFailureReason"] = utf8(*f.qualityFailureReason);
  if (f.workloadClass) map["workloadClass"] = utf8(*f.workloadClass);
  if (f.modelStrategy) map["modelStrategy"] = utf8(*f.modelStrategy);
  if (f.sourceTokenCount) map["sourceTokenCount"] = *f.sourceTokenCount;
  if (f.segmentCount) map["segmentCount"] = *f.segmentCount;
  if (f.allSegmentsRenderedMs) {
    map["firstSegmentRenderedMs"] = common::jsonOrNull(f.firstSegmentRenderedMs);
    map["allSegmentsRenderedMs"] = *f.allSegmentsRenderedMs;
  }
  if (f.finalGateResult) map["finalGateResult"] = utf8(*f.finalGateResult);
  if (f.numericWarningCount) map["numericWarningCount"] = *f.numericWarningCount;
  if (f.missingCriticalTokensCount) map["missingCriticalTokensCount"] = *f.missingCriticalTokensCount;
  if (f.success) map["success"] = *f.success;
  return map;
}

TranslationReply cloudTranslationReply(const CloudTranslationOutcome& outcome) {
  return decodeTranslationReply(encodeCloudTranslationOutcome(outcome));
}

TranslationReply fastCloudTranslationReply(const CloudTranslationOutcome& outcome) {
  Json reply = encodeCloudTranslationOutcome(outcome);
  reply["cloudMode"] = "fast";
  return decodeTranslationReply(reply);
}

TranslationReply fastCloudUnsupportedProvider() {
  return decodeTranslationReply(
      Json{{"ok", false}, {"code", "unsupportedProvider"}, {"cloudMode", "fast"}, {"error", "当前云端翻译供应商不支持极速版"}});
}

TranslationReply fastCloudSourceLanguageRequired() {
  return decodeTranslationReply(Json{{"ok", false},
                                     {"code", "sourceLanguageRequired"},
                                     {"cloudMode", "fast"},
                                     {"error", "云端翻译·极速版需要先选择源语言"}});
}

TranslationReply fastCloudFailure(const TranslationCloudCall& call, const CloudTranslationFailure& failure) {
  const std::string code = utf8(cloudTranslationFailureCodeName(failure.code()));
  Json reply = {{"ok", false},         {"code", code},
                {"failureCode", code}, {"cloudMode", "fast"},
                {"providerId", utf8(call.providerId)},
                {"modelId", utf8(call.modelId)},
                {"requestId", utf8(call.requestId)},
                {"error", utf8(failure.userMessage())}};
  if (const auto& provider = failure.providerFailure()) {
    if (provider->statusCode()) reply["providerStatusCode"] = *provider->statusCode();
    if (provider->providerResponseBody()) reply["providerResponseBody"] = utf8(*provider->providerResponseBody());
  }
  reply.update(cloudProviderFailureMetadata(failure.providerFailure()));
  return decodeTranslationReply(reply);
}

QCoro::Task<TranslationReply> sendTranslationRequest(const TranslationMessageCall& call, MessageName method, Json payload,
                                                     QString requestId, TranslationReply nonMapReply) {
  try {
    const Json reply = co_await sendTranslationMessage(call, method, std::move(payload), std::move(requestId));
    if (!reply.is_object()) co_return nonMapReply;
    co_return decodeTranslationReply(reply);
  } catch (const ChannelError& error) {
    co_return decodeTranslationReply(platformTranslationFailure(error.code(), error.details()));
  } catch (const std::exception&) {
    co_return stableGatewayReply();
  }
}

Json encodeProfileTranslationRequest(const QString& requestId, const std::optional<QString>& profile, const QString& source,
                                     const QString& target, const QString& text) {
  Json payload = {{"requestId", utf8(requestId)}, {"text", utf8(text)}, {"source", utf8(source)}, {"target", utf8(target)}};
  if (profile) payload["profile"] = utf8(*profile);
  return payload;
}

Json encodeTranslationPrewarmRequest(const QString& requestId, const std::optional<QString>& parentRequestId,
                                     const QString& modelId, const QString& profile) {
  Json payload = {{"requestId", utf8(requestId)}};
  if (parentRequestId) payload["parentRequestId"] = utf8(*parentRequestId);
  payload["modelId"] = utf8(modelId);
  payload["profile"] = utf8(profile);
  return payload;
}

Json encodeOcrRecognizeRequest(const QString& requestId, const QString& attemptId, const std::optional<QString>& parentRequestId,
                               const QString& imagePath) {
  Json payload = {{"requestId", utf8(requestId)}, {"attemptId", utf8(attemptId)}};
  if (parentRequestId) payload["parentRequestId"] = utf8(*parentRequestId);
  payload["imagePath"] = utf8(imagePath);
  return payload;
}

Json encodeRequestIdPayload(const QString& requestId) { return Json{{"requestId", utf8(requestId)}}; }

Json encodeModelIdPayload(const QString& modelId) { return Json{{"modelId", utf8(modelId)}}; }

Json encodeTranslationPairsRequest(const std::optional<QString>& profile) {
  Json payload = Json::object();
  if (profile) payload["profile"] = utf8(*profile);
  return payload;
}

Json encodeTranslationResultRendered(const QString& requestId, const std::optional<QString>& parentRequestId,
                                     const std::optional<TranslationTiming>& evidence, bool success) {
  Json payload = {{"requestId", utf8(requestId)}};
  if (parentRequestId) payload["parentRequestId"] = utf8(*parentRequestId);
  if (evidence) payload["evidence"] = encodeTranslationTiming(*evidence);
  payload["success"] = success;
  return payload;
}

Json encodeTranslationSegmentRequest(const TranslationSegmentRequest& r) {
  Json payload = {{"requestId", utf8(r.requestId)}};
  if (r.attemptId) payload["attemptId"] = utf8(*r.attemptId);
  if (r.parentRequestId) payload["parentRequestId"] = utf8(*r.parentRequestId);
  if (r.deadlineAtMs) payload["deadlineAtMs"] = *r.deadlineAtMs;
  payload["trigger"] = utf8(translationTriggerName(r.trigger));
  payload["text"] = utf8(r.text);
  payload["source"] = utf8(r.source);
  payload["target"] = utf8(r.target);
  if (r.profile) payload["profile"] = utf8(*r.profile);
  payload["modelId"] = utf8(r.modelId);
  if (r.lastExplicitNonChineseTarget) payload["lastExplicitNonChineseTarget"] = utf8(*r.lastExplicitNonChineseTarget);
  if (r.translationContext && !r.translationContext->isEmpty())
    payload["translationContext"] = utf8(r.translationContext->toPromptText());
  if (r.segmentIndex) payload["segmentIndex"] = *r.segmentIndex;
  if (r.segmentCount) payload["segmentCount"] = *r.segmentCount;
  if (r.workloadClass) payload["workloadClass"] = utf8(*r.workloadClass);
  if (r.modelStrategy) payload["modelStrategy"] = utf8(*r.modelStrategy);
  return payload;
}

QCoro::Task<Json> sendTranslationMessage(const TranslationMessageCall& call, MessageName method, Json payload,
                                         QString requestId) {
  return sendEnvelopedMessage(call, DesktopWindowKind::translation, method, std::move(payload), std::move(requestId));
}

std::vector<TranslationModelStatusEntry> decodeTranslationModelList(const Json& reply) {
  return mapItems(common::arrayOf(reply, "models"), &modelFrom);
}

std::vector<TranslationPairEntry> decodeTranslationPairList(const Json& reply) { return mapItems(common::arrayOf(reply, "pairs"), &pairFrom); }

std::vector<TranslationProfileEntry> decodeTranslationProfileList(const Json& reply) {
  return mapItems(common::arrayOf(reply, "profiles"), &profileFrom);
}

TranslationModelStatusUpdate decodeTranslationStatusChanged(const Json& payload) {
  TranslationModelStatusUpdate update;
  if (const Json* models = common::arrayOf(payload, "models"))
    update.models = mapItems(models, &modelFrom);
  else
    update.change = modelFrom(payload);
  update.asksForRefresh = !payload.contains("models") && !payload.contains("downloadState");
  return update;
}

}  // namespace app
