#include "app/core/tool_windows/dock_timing/tool_window_dock_timings.h"

#include "app/core/foundation/foundation_message_names.h"
#include "app/core/foundation/messaging/message_registry.h"
#include "app/core/tool_windows/tool_windows_message_names.h"
#include "app/core/translation/translation_message_names.h"
#include "common/json_fields.h"
#include "common/log.h"

namespace app {

using common::Json;

namespace {

// The value when it is a non-empty text.
std::optional<QString> textIfNonEmpty(const Json& value) {
  if (!value.is_string() || value.get_ref<const std::string&>().empty()) return std::nullopt;
  return QString::fromStdString(value.get<std::string>());
}

std::optional<QString> translationIdOf(const Json& payload) {
  if (auto id = common::textOf(payload, "translationRequestId")) return id;
  return common::textOf(payload, "parentRequestId");
}

QString attemptIdOf(const Json& payload, const QString& id, const char* suffix) {
  const auto given = payload.find("attemptId");
  if (given != payload.end() && given->is_string()) return QString::fromStdString(given->get<std::string>());
  return id + QString::fromLatin1(suffix);
}

Json failureCodeOf(const Json& result) {
  Json code = common::memberOrNull(result, "failureCode");
  return code.is_null() ? common::memberOrNull(result, "code") : code;
}

bool succeeded(const Json& result) { return common::memberOrNull(result, "ok") == true; }

// Only an explicit false counts as a failed paint.
bool renderedSuccess(const Json& payload) { return common::memberOrNull(payload, "success") != false; }

}  // namespace

void ToolWindowDockTimings::addMessages(MessageRegistry& registry) {
  registry.wrap(kOcrRecognizeRequested, [this](MessageContext call, MessageRegistry::Handler next) {
    Json payload = call.payload;
    return timeRecognition(std::move(payload), [call = std::move(call), next = std::move(next)] { return next(call); });
  });
  registry.wrap(kTranslationTranslateRequested, [this](MessageContext call, MessageRegistry::Handler next) {
    Json payload = call.payload;
    return timeTranslation(std::move(payload), [call = std::move(call), next = std::move(next)] { return next(call); });
  });
  registry.add(kOcrResultRendered,
               [this](MessageContext call) -> QCoro::Task<Json> { co_return ocrRendered(call.payload); });
  registry.add(kOcrDiagnosticRecordWritten, [this](MessageContext call) -> QCoro::Task<Json> {
    if (const auto id = common::nonEmptyText(call.payload, "requestId")) ocr_.markRecordWritten(*id);
    co_return Json();
  });
  registry.add(kOcrBaselineAutorunFinished, MessageRegistry::replyWith(Json()));
  registry.add(kTranslationResultRendered,
               [this](MessageContext call) { return translationRendered(std::move(call.payload)); });
  registry.add(kTranslationDiagnosticRecordWritten, [this](MessageContext call) -> QCoro::Task<Json> {
    if (const auto id = textIfNonEmpty(common::firstMemberOf(call.payload, {"parentRequestId", "requestId"})))
      translation_.markRecordWritten(*id);
    co_return Json();
  });
}

void ToolWindowDockTimings::record(const QString& requestId, const QString& event, Json fields) {
  if (!ledger_ || requestId.trimmed().isEmpty()) return;
  try {
    ledger_(requestId, event, std::move(fields));
  } catch (const std::exception& e) {
    common::debugLog("translation", QStringLiteral("timing ledger event failed: ") + QString::fromUtf8(e.what()));
  }
}

QString ToolWindowDockTimings::beginOcr() {
  const QString id = ocr_.begin();
  record(id, QStringLiteral("dock_clicked"), {{"attemptId", (id + QStringLiteral(":ocr")).toStdString()}});
  return id;
}

QString ToolWindowDockTimings::beginTranslation(std::optional<QString> requestId, bool inheritOcrClock) {
  double offset = 0;
  if (inheritOcrClock && requestId) offset = ocr_.elapsedMsForRequest(*requestId).value_or(0);
  const QString id = translation_.begin(requestId, offset);
  translation_.markTranslationTrigger(id);
  return id;
}

Json ToolWindowDockTimings::translationRenderedEvidence(const QString& id, const DockTranslationTimingResult& result) const {
  Json evidence = result.toJson();
  const Json ocr = ocr_.snapshot(id);
  if (ocr.empty()) return evidence;
  evidence["dockClickToOcrServiceResultMs"] = ocr["dockClickToServiceResultMs"];
  evidence["dockClickToOcrRenderedMs"] = ocr["dockClickToResultRenderedMs"];
  evidence["dockClickToWindowReadyMs"] = ocr["dockClickToWindowReadyMs"];
  evidence["windowReadyToOcrStartMs"] = ocr["windowReadyToOcrStartMs"];
  evidence["ocrServiceMs"] = ocr["ocrServiceMs"];
  return evidence;
}

void ToolWindowDockTimings::markWindowReady(DesktopWindowKind kind, const Json& payload) {
  if (kind == DesktopWindowKind::ocr) {
    if (const auto id = common::textOf(payload, "dockRequestId")) ocr_.markWindowReady(*id);
  } else if (kind == DesktopWindowKind::translation) {
    if (const auto id = translationIdOf(payload)) translation_.markWindowReady(*id);
  }
}

void ToolWindowDockTimings::markScreenshotHandoff(DesktopWindowKind kind, const Json& payload) {
  if (kind == DesktopWindowKind::ocr) {
    if (const auto id = common::textOf(payload, "dockRequestId")) ocr_.markScreenshotHandoff(*id);
  } else if (kind == DesktopWindowKind::translation) {
    if (const auto id = translationIdOf(payload)) translation_.markScreenshotHandoff(*id);
  }
}

QCoro::Task<Json> ToolWindowDockTimings::timeRecognition(Json payload, std::function<QCoro::Task<Json>()> recognize) {
  const std::optional<QString> requestId = common::nonEmptyText(payload, "requestId");
  const std::optional<QString> translationId =
      textIfNonEmpty(common::firstMemberOf(payload, {"parentRequestId", "translationRequestId"}));
  const std::optional<QString> ledgerId = translationId ? translationId : requestId;
  const QString attemptId = ledgerId ? attemptIdOf(payload, *ledgerId, ":ocr") : QString();
  if (requestId) ocr_.markOcrStart(*requestId);
  std::optional<Json> result;
  std::exception_ptr failure;
  try {
    result = co_await recognize();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (ledgerId) {
      record(*ledgerId, QStringLiteral("ocr_completed"),
             {{"attemptId", attemptId.toStdString()},
              {"success", false},
              {"failureCode", "inferenceUnavailable"},
              {"failureStage", "unknown"}});
    }
    std::rethrow_exception(failure);
  }
  if (requestId) ocr_.markServiceResult(*requestId);
  if (translationId) translation_.markOcrServiceResult(*translationId);
  if (ledgerId) {
    Json fields = {{"attemptId", attemptId.toStdString()},
                   {"success", succeeded(*result)},
                   {"failureCode", failureCodeOf(*result)},
                   {"failureStage", common::memberOrNull(*result, "failureStage")},
                   {"totalElapsedMs", common::memberOrNull(*result, "totalElapsedMs")}};
    if (requestId) {
      const bool success = fields["success"].get<bool>();
      fields.update(ocr_.snapshot(*requestId));
      fields["success"] = success;
    }
    record(*ledgerId, QStringLiteral("ocr_completed"), std::move(fields));
  }
  co_return std::move(*result);
}

Json ToolWindowDockTimings::ocrRendered(const Json& payload) {
  const std::optional<QString> id = common::nonEmptyText(payload, "requestId");
  if (!id) return Json{{"accepted", false}, {"reason", "missing_request_id"}};
  const std::optional<DockOcrTimingResult> result = ocr_.finishRendered(*id, renderedSuccess(payload));
  translation_.markOcrRendered(*id);
  if (!result) return Json{{"accepted", false}, {"reason", "unknown_request"}};
  const Json json = result->toJson();
  Json fields = {{"attemptId", attemptIdOf(payload, *id, ":ocr-rendered").toStdString()}};
  fields.update(json);
  record(*id, QStringLiteral("ocr_rendered"), std::move(fields));
  return json;
}

QCoro::Task<Json> ToolWindowDockTimings::timeTranslation(Json payload, std::function<QCoro::Task<Json>()> translate) {
  const std::optional<QString> timingId =
      textIfNonEmpty(common::firstMemberOf(payload, {"parentRequestId", "translationRequestId", "requestId"}));
  const QString attemptId = timingId ? attemptIdOf(payload, *timingId, ":translation") : QString();
  if (timingId) {
    translation_.markTranslationStart(*timingId);
    record(*timingId, QStringLiteral("translation_started"), {{"attemptId", attemptId.toStdString()}});
  }
  std::optional<Json> result;
  std::exception_ptr failure;
  try {
    result = co_await translate();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (timingId) {
      record(*timingId, QStringLiteral("translation_failed"),
             {{"attemptId", attemptId.toStdString()},
              {"success", false},
              {"failureCode", "inferenceUnavailable"},
              {"failureStage", "unknown"}});
    }
    std::rethrow_exception(failure);
  }
  if (timingId) {
    translation_.markTranslationServiceResult(*timingId);
    Json elapsed = common::memberOrNull(*result, "totalElapsedMs");
    if (elapsed.is_null()) elapsed = common::memberOrNull(common::memberOrNull(*result, "translationTiming"), "totalElapsedMs");
    const bool ok = succeeded(*result);
    record(*timingId, ok ? QStringLiteral("translation_completed") : QStringLiteral("translation_failed"),
           {{"attemptId", attemptId.toStdString()},
            {"success", ok},
            {"totalElapsedMs", elapsed},
            {"failureCode", failureCodeOf(*result)},
            {"failureStage", common::memberOrNull(*result, "failureStage")},
            {"nativeStatus", common::memberOrNull(*result, "nativeStatus")},
            {"nativeReturnCode", common::memberOrNull(*result, "nativeReturnCode")}});
  }
  co_return std::move(*result);
}

QCoro::Task<Json> ToolWindowDockTimings::translationRendered(Json payload) {
  const std::optional<QString> id = textIfNonEmpty(common::firstMemberOf(payload, {"parentRequestId", "requestId"}));
  if (!id) co_return Json{{"accepted", false}, {"reason", "missing_request_id"}};
  const std::optional<DockTranslationTimingResult> result = translation_.finishRendered(*id, renderedSuccess(payload));
  if (!result) co_return Json{{"accepted", false}, {"reason", "unknown_request"}};
  const Json evidence = translationRenderedEvidence(*id, *result);
  const RenderedRecorder recorder = rendered_;
  if (recorder) co_await recorder(*id, evidence);
  Json fields = {{"attemptId", attemptIdOf(payload, *id, ":rendered").toStdString()}};
  fields.update(evidence);
  record(*id, QStringLiteral("rendered"), std::move(fields));
  co_return evidence;
}

}  // namespace app
