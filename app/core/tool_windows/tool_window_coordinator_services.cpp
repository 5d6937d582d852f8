// The main window's answers to the OCR, translation and AI chat pages: the services behind the
// hooks, the dock timing marks on the way and the events of the translation timing ledger.
#include "app/core/tool_windows/tool_window_coordinator.h"
#include "app/core/tool_windows/tool_window_coordinator_calls.h"
#include "app/core/tool_windows/tool_window_list_bridge.h"
#include "app/core/window/channel_error.h"
#include "common/log.h"

namespace app {

using common::Json;

namespace {

[[noreturn]] void fail(const char* code) { throw ChannelError(QString::fromLatin1(code), QString()); }

// The value when it is a non-empty text.
std::optional<QString> nonEmptyText(const Json& value) {
  if (!value.is_string() || value.get_ref<const std::string&>().empty()) return std::nullopt;
  return QString::fromStdString(value.get<std::string>());
}

std::optional<QString> nonEmptyText(const Json& payload, const char* key) {
  const auto it = payload.find(key);
  return it == payload.end() ? std::nullopt : nonEmptyText(*it);
}

// The first of `keys` that the payload holds, whatever its type.
Json firstPresent(const Json& payload, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (const auto it = payload.find(key); it != payload.end()) return *it;
  }
  return Json();
}

QString attemptIdOf(const Json& payload, const QString& id, const char* suffix) {
  const auto given = payload.find("attemptId");
  if (given != payload.end() && given->is_string()) return QString::fromStdString(given->get<std::string>());
  return id + QString::fromLatin1(suffix);
}

Json valueOr(const Json& map, const char* key) {
  if (!map.is_object()) return Json();
  const auto it = map.find(key);
  return it == map.end() ? Json() : *it;
}

Json failureCodeOf(const Json& result) {
  Json code = valueOr(result, "failureCode");
  return code.is_null() ? valueOr(result, "code") : code;
}

bool succeeded(const Json& result) { return valueOr(result, "ok") == true; }

// Only an explicit false counts as a failed paint.
bool renderedSuccess(const Json& payload) { return valueOr(payload, "success") != false; }

QString blankChecked(const Json& payload, const char* key, const char* badCode) {
  const auto id = nonEmptyText(payload, key);
  if (!id || id->trimmed().isEmpty()) fail(badCode);
  return *id;
}

}  // namespace

void ToolWindowCoordinator::recordTranslationEvent(const QString& requestId, const QString& event, Json fields) {
  if (!hooks_.translationEventRecorder || requestId.trimmed().isEmpty()) return;
  try {
    hooks_.translationEventRecorder(requestId, event, std::move(fields));
  } catch (const std::exception& e) {
    common::debugLog("translation", QStringLiteral("timing ledger event failed: ") + QString::fromUtf8(e.what()));
  }
}

void ToolWindowCoordinator::launchModelAction(const char* area, QString id, const ToolWindowServiceHooks::Hook<void, QString>& hook) {
  const std::string tag = std::string(area) + "-model-action";
  std::optional<QCoro::Task<void>> running;
  try {
    running.emplace(hook(id));
  } catch (const std::exception& e) {
    common::debugLog(tag, QStringLiteral("could not start ") + id + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    return;
  }
  [](QCoro::Task<void> action, std::string logTag, QString actionId) -> QCoro::Task<void> {
    try {
      co_await std::move(action);
    } catch (const std::exception& e) {
      common::debugLog(logTag, QStringLiteral("failed for ") + actionId + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
  }(std::move(*running), tag, id);
}

QCoro::Task<Json> ToolWindowCoordinator::dispatchModelAction(Json payload, const ToolWindowServiceHooks::Hook<void, QString>& hook,
                                                             bool ocr, bool awaitCompletion) {
  if (!hook) fail(ocr ? "OCR_MODEL_SERVICE_UNAVAILABLE" : "TRANSLATION_MODEL_SERVICE_UNAVAILABLE");
  const QString id = blankChecked(payload, ocr ? "pipelineId" : "modelId", ocr ? "OCR_BAD_MODEL_ID" : "TRANSLATION_BAD_MODEL_ID");
  if (awaitCompletion) {
    co_await hook(id);
  } else {
    launchModelAction(ocr ? "ocr" : "translation", id, hook);
  }
  co_return Json{{"accepted", true}};
}

QCoro::Task<Json> ToolWindowCoordinator::recognize(Json payload) {
  if (!hooks_.ocrRecognizeHandler) fail("OCR_SERVICE_UNAVAILABLE");
  const std::optional<QString> requestId = nonEmptyText(payload, "requestId");
  const std::optional<QString> translationId = nonEmptyText(firstPresent(payload, {"parentRequestId", "translationRequestId"}));
  const std::optional<QString> ledgerId = translationId ? translationId : requestId;
  const QString attemptId = ledgerId ? attemptIdOf(payload, *ledgerId, ":ocr") : QString();
  if (requestId) dockOcr_.markOcrStart(*requestId);
  std::optional<Json> result;
  std::exception_ptr failure;
  try {
    result = co_await hooks_.ocrRecognizeHandler(payload);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (ledgerId) {
      recordTranslationEvent(*ledgerId, QStringLiteral("ocr_completed"),
                             {{"attemptId", attemptId.toStdString()}, {"success", false},
                              {"failureCode", "inferenceUnavailable"}, {"failureStage", "unknown"}});
    }
    std::rethrow_exception(failure);
  }
  if (requestId) dockOcr_.markServiceResult(*requestId);
  if (translationId) dockTranslation_.markOcrServiceResult(*translationId);
  if (ledgerId) {
    Json fields = {{"attemptId", attemptId.toStdString()}, {"success", succeeded(*result)},
                   {"failureCode", failureCodeOf(*result)}, {"failureStage", valueOr(*result, "failureStage")},
                   {"totalElapsedMs", valueOr(*result, "totalElapsedMs")}};
    if (requestId) {
      const bool success = fields["success"].get<bool>();
      fields.update(dockOcr_.snapshot(*requestId));
      fields["success"] = success;
    }
    recordTranslationEvent(*ledgerId, QStringLiteral("ocr_completed"), std::move(fields));
  }
  co_return std::move(*result);
}

Json ToolWindowCoordinator::ocrResultRendered(const Json& payload) {
  const std::optional<QString> id = nonEmptyText(payload, "requestId");
  if (!id) return Json{{"accepted", false}, {"reason", "missing_request_id"}};
  const std::optional<DockOcrTimingResult> result = dockOcr_.finishRendered(*id, renderedSuccess(payload));
  dockTranslation_.markOcrRendered(*id);
  if (!result) return Json{{"accepted", false}, {"reason", "unknown_request"}};
  const Json json = result->toJson();
  Json fields = {{"attemptId", attemptIdOf(payload, *id, ":ocr-rendered").toStdString()}};
  fields.update(json);
  recordTranslationEvent(*id, QStringLiteral("ocr_rendered"), std::move(fields));
  return json;
}

QCoro::Task<Json> ToolWindowCoordinator::translate(Json payload) {
  if (!hooks_.translateHandler) fail("TRANSLATION_SERVICE_UNAVAILABLE");
  const std::optional<QString> timingId =
      nonEmptyText(firstPresent(payload, {"parentRequestId", "translationRequestId", "requestId"}));
  const QString attemptId = timingId ? attemptIdOf(payload, *timingId, ":translation") : QString();
  if (timingId) {
    dockTranslation_.markTranslationStart(*timingId);
    recordTranslationEvent(*timingId, QStringLiteral("translation_started"), {{"attemptId", attemptId.toStdString()}});
  }
  std::optional<Json> result;
  std::exception_ptr failure;
  try {
    result = co_await hooks_.translateHandler(payload);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (timingId) {
      recordTranslationEvent(*timingId, QStringLiteral("translation_failed"),
                             {{"attemptId", attemptId.toStdString()}, {"success", false},
                              {"failureCode", "inferenceUnavailable"}, {"failureStage", "unknown"}});
    }
    std::rethrow_exception(failure);
  }
  if (timingId) {
    dockTranslation_.markTranslationServiceResult(*timingId);
    Json elapsed = valueOr(*result, "totalElapsedMs");
    if (elapsed.is_null()) elapsed = valueOr(valueOr(*result, "translationTiming"), "totalElapsedMs");
    const bool ok = succeeded(*result);
    recordTranslationEvent(*timingId, ok ? QStringLiteral("translation_completed") : QStringLiteral("translation_failed"),
                           {{"attemptId", attemptId.toStdString()}, {"success", ok}, {"totalElapsedMs", elapsed},
                            {"failureCode", failureCodeOf(*result)}, {"failureStage", valueOr(*result, "failureStage")},
                            {"nativeStatus", valueOr(*result, "nativeStatus")},
                            {"nativeReturnCode", valueOr(*result, "nativeReturnCode")}});
  }
  co_return std::move(*result);
}

QCoro::Task<Json> ToolWindowCoordinator::translationResultRendered(Json payload) {
  const std::optional<QString> id = nonEmptyText(firstPresent(payload, {"parentRequestId", "requestId"}));
  if (!id) co_return Json{{"accepted", false}, {"reason", "missing_request_id"}};
  const std::optional<DockTranslationTimingResult> result = dockTranslation_.finishRendered(*id, renderedSuccess(payload));
  if (!result) co_return Json{{"accepted", false}, {"reason", "unknown_request"}};
  const Json evidence = translationRenderedEvidence(*id, *result);
  if (hooks_.translationRenderedRecorder) co_await hooks_.translationRenderedRecorder(*id, evidence);
  Json fields = {{"attemptId", attemptIdOf(payload, *id, ":rendered").toStdString()}};
  fields.update(evidence);
  recordTranslationEvent(*id, QStringLiteral("rendered"), std::move(fields));
  co_return evidence;
}

QCoro::Task<std::optional<Json>> ToolWindowCoordinator::dispatchServiceMessage(ToolWindowMessage message) {
  const QString& m = message.method;
  const Json& p = message.payload;
  auto is = [&m](const char* name) { return m == QLatin1String(name); };

  // OCR.
  if (is("ocr.recognizeRequested")) co_return co_await recognize(p);
  if (is("ocr.cancelRequested")) {
    if (!hooks_.ocrCancelHandler) fail("OCR_SERVICE_UNAVAILABLE");
    const auto id = nonEmptyText(p, "requestId");
    if (!id) fail("OCR_BAD_REQUEST_ID");
    co_await hooks_.ocrCancelHandler(*id);
    co_return Json{{"cancelled", true}};
  }
  if (is("ocr.pipelinesRequested")) {
    if (!hooks_.ocrPipelinesHandler) fail("OCR_SERVICE_UNAVAILABLE");
    Json pipelines = co_await hooks_.ocrPipelinesHandler();
    co_return Json{{"pipelines", std::move(pipelines)}};
  }
  if (is("ocr.modelsRequested"))
    co_return co_await ToolWindowCoordinatorListBridge::bridgeListRequest(hooks_.ocrModelsStatusSource, "models", "OCR_SERVICE_UNAVAILABLE");
  if (is("ocr.modelDownloadRequested")) co_return co_await dispatchModelAction(p, hooks_.ocrModelDownloadHandler, true, false);
  if (is("ocr.modelCancelRequested")) co_return co_await dispatchModelAction(p, hooks_.ocrModelCancelHandler, true, false);
  if (is("ocr.modelRetryRequested")) co_return co_await dispatchModelAction(p, hooks_.ocrModelRetryHandler, true, false);
  if (is("ocr.modelUninstallRequested")) co_return co_await dispatchModelAction(p, hooks_.ocrModelUninstallHandler, true, true);
  if (is("ocr.modelSelectRequested")) {
    if (!hooks_.ocrModelSelectHandler) fail("OCR_MODEL_SERVICE_UNAVAILABLE");
    const QString id = blankChecked(p, "selectionId", "OCR_BAD_MODEL_ID");
    co_await hooks_.ocrModelSelectHandler(id);
    co_return Json{{"ok", true}};
  }
  if (is("ocr.resultRendered")) co_return ocrResultRendered(p);
  if (is("ocr.diagnosticRecordWritten")) {
    if (const auto id = nonEmptyText(p, "requestId")) dockOcr_.markRecordWritten(*id);
    co_return Json();
  }
  if (is("ocr.baselineAutorunFinished")) co_return Json();

  // Agent results go to the chat unchanged.
  if (is("agent.translationResult") || is("agent.ocrResult")) co_return co_await invoke(DesktopWindowKind::aiChat, m, p);

  // Translation.
  if (is("translation.translateRequested")) co_return co_await translate(p);
  if (is("translation.prewarmRequested")) {
    if (!hooks_.translationPrewarmHandler) co_return Json{{"ok", false}, {"code", "TRANSLATION_PREWARM_UNAVAILABLE"}};
    co_return co_await hooks_.translationPrewarmHandler(p);
  }
  if (is("translation.filePrefetchRequested")) {
    if (!hooks_.translationPrefetchHandler) co_return Json{{"ok", false}, {"code", "TRANSLATION_PREFETCH_UNAVAILABLE"}};
    co_return co_await hooks_.translationPrefetchHandler(p);
  }
  if (is("translation.resultRendered")) co_return co_await translationResultRendered(p);
  if (is("translation.diagnosticRecordWritten")) {
    if (const auto id = nonEmptyText(firstPresent(p, {"parentRequestId", "requestId"}))) dockTranslation_.markRecordWritten(*id);
    co_return Json();
  }
  if (is("translation.cancelRequested")) {
    if (!hooks_.translationCancelHandler) fail("TRANSLATION_SERVICE_UNAVAILABLE");
    const auto id = nonEmptyText(p, "requestId");
    if (!id) fail("TRANSLATION_BAD_REQUEST_ID");
    co_await hooks_.translationCancelHandler(*id);
    co_return Json{{"cancelled", true}};
  }
  if (is("translation.pairsRequested")) {
    if (hooks_.translationPairsHandler) {
      const auto profile = p.find("profile");
      std::optional<QString> name;
      if (profile != p.end() && profile->is_string()) name = QString::fromStdString(profile->get<std::string>());
      Json pairs = co_await hooks_.translationPairsHandler(std::move(name));
      co_return Json{{"pairs", std::move(pairs)}};
    }
    co_return co_await ToolWindowCoordinatorListBridge::bridgeListRequest(hooks_.translationPairsStatusSource, "pairs",
                                                                          "TRANSLATION_SERVICE_UNAVAILABLE");
  }
  if (is("translation.profilesRequested"))
    co_return co_await ToolWindowCoordinatorListBridge::bridgeListRequest(hooks_.translationProfilesStatusSource, "profiles",
                                                                          "TRANSLATION_SERVICE_UNAVAILABLE");
  if (is("translation.modelsRequested"))
    co_return co_await ToolWindowCoordinatorListBridge::bridgeListRequest(hooks_.translationModelsStatusSource, "models",
                                                                          "TRANSLATION_SERVICE_UNAVAILABLE");
  if (is("translation.modelDownloadRequested"))
    co_return co_await dispatchModelAction(p, hooks_.translationModelDownloadHandler, false, false);
  if (is("translation.modelCancelRequested"))
    co_return co_await dispatchModelAction(p, hooks_.translationModelCancelHandler, false, false);
  if (is("translation.modelRetryRequested"))
    co_return co_await dispatchModelAction(p, hooks_.translationModelRetryHandler, false, false);
  if (is("translation.modelUninstallRequested"))
    co_return co_await dispatchModelAction(p, hooks_.translationModelUninstallHandler, false, true);

  // AI chat.
  if (is("aiChat.loadRequested")) {
    if (!hooks_.aiChatLoadHandler) fail("AI_CHAT_STORE_UNAVAILABLE");
    Json conversations = co_await hooks_.aiChatLoadHandler();
    co_return Json{{"conversations", std::move(conversations)}};
  }
  if (is("aiChat.saveRequested")) {
    if (!hooks_.aiChatSaveHandler) fail("AI_CHAT_STORE_UNAVAILABLE");
    co_await hooks_.aiChatSaveHandler(p);
    co_return Json{{"saved", true}};
  }
  if (is("aiChat.deleteRequested")) {
    if (!hooks_.aiChatDeleteHandler) fail("AI_CHAT_STORE_UNAVAILABLE");
    if (!p.contains("id")) fail("AI_CHAT_BAD_ARGS");
    const QString id = QString::fromStdString(common::readString(p, "id"));
    co_await hooks_.aiChatDeleteHandler(id);
    co_return Json{{"deleted", true}};
  }
  if (is("aiChat.configRequested")) {
    if (!hooks_.aiChatConfigHandler) fail("AI_CHAT_CONFIG_UNAVAILABLE");
    co_return co_await hooks_.aiChatConfigHandler();
  }
  co_return std::nullopt;
}

}  // namespace app
