#include "app/features/translation/translation_gateway_messages.h"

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

TranslationPairStatus pairFrom(const Json& pair) {
  return {.source = textOf(pair, "source").value_or(QString()),
          .target = textOf(pair, "target").value_or(QString()),
          .installed = common::boolOf(pair, "installed").value_or(false),
          .available = common::boolOf(pair, "available").value_or(false)};
}

TranslationProfileStatus profileFrom(const Json& profile) {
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

}  // namespace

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

std::vector<TranslationPairStatus> decodeTranslationPairList(const Json& reply) { return mapItems(common::arrayOf(reply, "pairs"), &pairFrom); }

std::vector<TranslationProfileStatus> decodeTranslationProfileList(const Json& reply) {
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
