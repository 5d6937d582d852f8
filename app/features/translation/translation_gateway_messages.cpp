#include "app/features/translation/translation_gateway_messages.h"

#include <cmath>

#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/values/status_field_messages.h"
#include "app/core/translation/cloud/cloud_translation_messages.h"
#include "app/core/translation/cloud/cloud_translation_wire.h"
#include "app/core/translation/messages/translation_call_messages.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

using common::textOf;

std::string utf8(const QString& text) { return text.toStdString(); }

Json givenOr(const Json* given, Json fallback) { return given ? *given : fallback; }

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

}  // namespace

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

QCoro::Task<TranslationReply> replyOrFailure(QCoro::Task<TranslationReply> sending) {
  try {
    TranslationReply reply = co_await std::move(sending);
    co_return reply;
  } catch (const ChannelError& error) {
    co_return decodeTranslationReply(platformTranslationFailure(error.code(), error.details()));
  } catch (const std::exception&) {
    co_return stableGatewayReply();
  }
}

namespace {

QCoro::Task<TranslationReply> translationReplyOf(QCoro::Task<OcrRecognizeAnswer> sending) {
  const OcrRecognizeAnswer answer = co_await std::move(sending);
  co_return answer.answeredMap ? decodeTranslationReply(answer.wireMap) : stableGatewayReply();
}

}  // namespace

QCoro::Task<TranslationReply> recognitionReply(QCoro::Task<OcrRecognizeAnswer> sending) {
  return replyOrFailure(translationReplyOf(std::move(sending)));
}

DockTranslationRenderedReport translationRenderedReport(const QString& requestId, const std::optional<QString>& parentRequestId,
                                                        const std::optional<TranslationTiming>& evidence, bool success) {
  DockTranslationRenderedReport report{.requestId = requestId, .parentRequestId = parentRequestId, .success = success};
  if (evidence) report.evidence = encodeTranslationTiming(*evidence);
  return report;
}

TranslationModelStatusUpdate decodeTranslationStatusChanged(const Json& payload) {
  TranslationModelStatusUpdate update;
  if (const Json* models = common::arrayOf(payload, "models")) {
    update.models.emplace();
    for (const Json& entry : *models)
      if (entry.is_object()) update.models->push_back(decodeTranslationModelStatusEntry(entry));
  } else {
    update.change = decodeTranslationModelStatusEntry(payload);
  }
  update.asksForRefresh = !payload.contains("models") && !payload.contains("downloadState");
  return update;
}

TranslationModelStatusUpdate translationStatusUpdateOf(const TranslationStatusChange& change) {
  TranslationModelStatusUpdate update;
  if (change.models.is_array()) {
    update.models.emplace();
    for (const Json& entry : change.models)
      if (entry.is_object()) update.models->push_back(decodeTranslationModelStatusEntry(entry));
  } else {
    const auto finite = [](const Json& field) {
      const std::optional<double> number = statusNumberOf(field);
      return number && std::isfinite(*number) ? number : std::nullopt;
    };
    TranslationModelStatusEntry& entry = update.change;
    entry.modelId = statusTextOf(change.modelId);
    entry.installed = statusFlagOf(change.installed);
    entry.downloadState = statusTextOf(change.downloadState);
    entry.progress = finite(change.progress);
    entry.remainingSeconds = finite(change.remainingSeconds);
    entry.errorCode = statusTextOf(change.errorCode);
    entry.errorMessage = statusTextOf(change.errorMessage);
  }
  update.asksForRefresh = isAbsentStatusField(change.models) && isAbsentStatusField(change.downloadState);
  return update;
}

}  // namespace app
