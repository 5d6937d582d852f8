#include "app/core/tool_windows/dock_timing/dock_timing_messages.h"

#include "app/core/foundation/foundation_message_names.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/tool_windows/tool_windows_messages.h"
#include "app/core/translation/translation_message_names.h"
#include "common/json_fields.h"
#include "common/log.h"

namespace app {

using common::Json;

namespace {

Json dockTimingValue(const std::optional<double>& value) { return value ? Json(*value) : Json(); }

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

}  // namespace

Json toJson(const DockOcrTimingResult& result) {
  return {{"requestId", result.requestId.toStdString()},
          {"success", result.success},
          {"dockClickToResultRenderedMs", result.dockClickToResultRenderedMs},
          {"dockClickToServiceResultMs", dockTimingValue(result.dockClickToServiceResultMs)},
          {"serviceResultToRenderedFrameMs", dockTimingValue(result.serviceResultToRenderedFrameMs)},
          {"dockToOcrWindowReadyMs", dockTimingValue(result.dockToOcrWindowReadyMs)},
          {"screenshotHandoffMs", dockTimingValue(result.screenshotHandoffMs)},
          {"dockClickToWindowReadyMs", dockTimingValue(result.dockToOcrWindowReadyMs)},
          {"windowReadyToOcrStartMs", dockTimingValue(result.windowReadyToOcrStartMs)},
          {"ocrServiceMs", dockTimingValue(result.ocrServiceMs)},
          {"dockClickToRenderedMs", result.dockClickToRenderedMs}};
}

Json toJson(const DockTranslationTimingResult& result) {
  return {{"requestId", result.requestId.toStdString()},
          {"success", result.success},
          {"dockOcrClickToTranslationRenderedMs", result.totalMs},
          {"dockClickToOcrServiceResultMs", dockTimingValue(result.dockClickToOcrServiceResultMs)},
          {"dockClickToOcrRenderedMs", dockTimingValue(result.dockClickToOcrRenderedMs)},
          {"ocrServiceResultToTranslationStartMs", dockTimingValue(result.ocrServiceResultToTranslationStartMs)},
          {"translationTriggerToRenderedMs", dockTimingValue(result.translationTriggerToRenderedMs)},
          {"translationResultToRenderedFrameMs", dockTimingValue(result.translationResultToRenderedFrameMs)},
          {"dockToTranslationWindowReadyMs", dockTimingValue(result.dockToTranslationWindowReadyMs)},
          {"screenshotHandoffMs", dockTimingValue(result.screenshotHandoffMs)},
          {"dockClickToWindowReadyMs", dockTimingValue(result.dockToTranslationWindowReadyMs)},
          {"windowReadyToOcrStartMs", nullptr},
          {"ocrServiceMs", nullptr},
          {"ocrResultToTranslationStartMs", dockTimingValue(result.ocrServiceResultToTranslationStartMs)},
          {"translationServiceMs", dockTimingValue(result.translationServiceMs)},
          {"dockClickToRenderedMs", result.totalMs}};
}

Json toJson(const std::optional<DockOcrTimingResult>& snapshot) { return snapshot ? toJson(*snapshot) : Json::object(); }

DockOcrRenderedReport decodeDockOcrRenderedReport(const Json& payload) {
  return {common::textOf(payload, "requestId"), common::boolOf(payload, "success"), common::textOf(payload, "attemptId")};
}

Json encodeDockOcrRenderedReport(const DockOcrRenderedReport& report) {
  Json out = Json::object();
  if (report.requestId) out["requestId"] = report.requestId->toStdString();
  if (report.success) out["success"] = *report.success;
  if (report.attemptId) out["attemptId"] = report.attemptId->toStdString();
  return out;
}

DockOcrRenderedReply decodeDockOcrRenderedReply(const Json& reply) {
  if (!reply.is_object()) return {std::nullopt, QString()};
  if (common::memberOrNull(reply, "accepted") == false) return {std::nullopt, common::textOf(reply, "reason").value_or(QString())};
  DockOcrTimingResult result;
  result.requestId = common::textOf(reply, "requestId").value_or(QString());
  result.success = common::isTrue(reply, "success");
  result.dockClickToResultRenderedMs = common::numberOf(reply, "dockClickToResultRenderedMs").value_or(0);
  result.dockClickToServiceResultMs = common::numberOf(reply, "dockClickToServiceResultMs");
  result.serviceResultToRenderedFrameMs = common::numberOf(reply, "serviceResultToRenderedFrameMs");
  result.dockToOcrWindowReadyMs = common::numberOf(reply, "dockToOcrWindowReadyMs");
  result.screenshotHandoffMs = common::numberOf(reply, "screenshotHandoffMs");
  result.windowReadyToOcrStartMs = common::numberOf(reply, "windowReadyToOcrStartMs");
  result.ocrServiceMs = common::numberOf(reply, "ocrServiceMs");
  result.dockClickToRenderedMs = common::numberOf(reply, "dockClickToRenderedMs").value_or(0);
  return {std::move(result), QString()};
}

Json encodeDockOcrRenderedReply(const DockOcrRenderedReply& reply) {
  if (reply.result) return toJson(*reply.result);
  return Json{{"accepted", false}, {"reason", reply.refusal.toStdString()}};
}

DockOcrRecordWritten decodeDockOcrRecordWritten(const Json& payload) { return {common::textOf(payload, "requestId")}; }

Json encodeDockOcrRecordWritten(const DockOcrRecordWritten& report) {
  Json out = Json::object();
  if (report.requestId) out["requestId"] = report.requestId->toStdString();
  return out;
}

DockTranslationRenderedReport decodeDockTranslationRenderedReport(const Json& payload) {
  // A given id that is no text reads as empty, as the rendered report's lookup takes the first given.
  const auto given = [&payload](const char* key) -> std::optional<QString> {
    if (!common::memberOf(payload, key)) return std::nullopt;
    return common::textOf(payload, key).value_or(QString());
  };
  std::optional<Json> evidence;
  if (const Json* value = common::memberOf(payload, "evidence")) evidence = *value;
  return {given("requestId"), given("parentRequestId"), std::move(evidence), common::boolOf(payload, "success"),
          common::textOf(payload, "attemptId")};
}

Json encodeDockTranslationRenderedReport(const DockTranslationRenderedReport& report) {
  Json out = Json::object();
  if (report.requestId) out["requestId"] = report.requestId->toStdString();
  if (report.parentRequestId) out["parentRequestId"] = report.parentRequestId->toStdString();
  if (report.evidence) out["evidence"] = *report.evidence;
  if (report.success) out["success"] = *report.success;
  if (report.attemptId) out["attemptId"] = report.attemptId->toStdString();
  return out;
}

DockTranslationRenderedReply decodeDockTranslationRenderedReply(const Json& reply) {
  if (!reply.is_object()) return {Json(), QString()};
  if (common::memberOrNull(reply, "accepted") == false) return {Json(), common::textOf(reply, "reason").value_or(QString())};
  return {reply, QString()};
}

Json encodeDockTranslationRenderedReply(const DockTranslationRenderedReply& reply) {
  if (reply.evidence.is_object()) return reply.evidence;
  return Json{{"accepted", false}, {"reason", reply.refusal.toStdString()}};
}

DockTranslationRecordWritten decodeDockTranslationRecordWritten(const Json& payload) {
  DockTranslationRecordWritten report{std::nullopt, common::textOf(payload, "requestId")};
  if (payload.is_object() && payload.contains("parentRequestId"))
    report.parentRequestId = common::textOf(payload, "parentRequestId").value_or(QString());
  return report;
}

Json encodeDockTranslationRecordWritten(const DockTranslationRecordWritten& report) {
  Json out = Json::object();
  if (report.parentRequestId) out["parentRequestId"] = report.parentRequestId->toStdString();
  if (report.requestId) out["requestId"] = report.requestId->toStdString();
  return out;
}

DockTransferIds dockTransferIdsOf(const Json& payload) {
  return {common::textOf(payload, "dockRequestId"), translationIdOf(payload)};
}

DockTimingMessages::DockTimingMessages(ToolWindowDockTimings& timings) : timings_(timings) {
  timings_.setOcrBegunListener([this](const QString& id) {
    record(id, QStringLiteral("dock_clicked"), {{"attemptId", (id + QStringLiteral(":ocr")).toStdString()}});
  });
}

void DockTimingMessages::addMessages(MessageRegistry& registry) {
  registry.wrap(kOcrRecognizeRequested, [this](MessageContext call, MessageRegistry::Handler next) {
    Json payload = call.payload;
    return timeRecognition(std::move(payload), [call = std::move(call), next = std::move(next)] { return next(call); });
  });
  registry.wrap(kTranslationTranslateRequested, [this](MessageContext call, MessageRegistry::Handler next) {
    Json payload = call.payload;
    return timeTranslation(std::move(payload), [call = std::move(call), next = std::move(next)] { return next(call); });
  });
  registry.add(kOcrResultRenderedMessage, [this](DockOcrRenderedReport report) -> QCoro::Task<DockOcrRenderedReply> {
    co_return ocrRendered(report);
  });
  registry.add(kOcrDiagnosticRecordWrittenMessage, [this](DockOcrRecordWritten report) -> QCoro::Task<void> {
    if (report.requestId && !report.requestId->isEmpty()) timings_.ocr().markRecordWritten(*report.requestId);
    co_return;
  });
  registry.add(kOcrBaselineAutorunFinishedMessage, []() -> QCoro::Task<void> { co_return; });
  registry.add(kTranslationResultRenderedMessage,
               [this](DockTranslationRenderedReport report) { return translationRendered(std::move(report)); });
  registry.add(kTranslationDiagnosticRecordWrittenMessage, [this](DockTranslationRecordWritten report) -> QCoro::Task<void> {
    const std::optional<QString>& id = report.parentRequestId ? report.parentRequestId : report.requestId;
    if (id && !id->isEmpty()) timings_.translation().markRecordWritten(*id);
    co_return;
  });
}

void DockTimingMessages::record(const QString& requestId, const QString& event, Json fields) {
  if (!ledger_ || requestId.trimmed().isEmpty()) return;
  try {
    ledger_(requestId, event, std::move(fields));
  } catch (const std::exception& e) {
    common::debugLog("translation", QStringLiteral("timing ledger event failed: ") + QString::fromUtf8(e.what()));
  }
}

Json DockTimingMessages::translationRenderedEvidence(const QString& id, const DockTranslationTimingResult& result) const {
  Json evidence = toJson(result);
  const Json ocr = toJson(timings_.ocr().snapshot(id));
  if (ocr.empty()) return evidence;
  evidence["dockClickToOcrServiceResultMs"] = ocr["dockClickToServiceResultMs"];
  evidence["dockClickToOcrRenderedMs"] = ocr["dockClickToResultRenderedMs"];
  evidence["dockClickToWindowReadyMs"] = ocr["dockClickToWindowReadyMs"];
  evidence["windowReadyToOcrStartMs"] = ocr["windowReadyToOcrStartMs"];
  evidence["ocrServiceMs"] = ocr["ocrServiceMs"];
  return evidence;
}

QCoro::Task<Json> DockTimingMessages::recordingFailure(std::function<QCoro::Task<Json>()> step,
                                                       std::optional<QString> ledgerId, QString event, QString attemptId) {
  std::optional<Json> result;
  std::exception_ptr failure;
  try {
    result = co_await step();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (ledgerId) {
      record(*ledgerId, event,
             {{"attemptId", attemptId.toStdString()},
              {"success", false},
              {"failureCode", "inferenceUnavailable"},
              {"failureStage", "unknown"}});
    }
    std::rethrow_exception(failure);
  }
  co_return std::move(*result);
}

QCoro::Task<Json> DockTimingMessages::timeRecognition(Json payload, std::function<QCoro::Task<Json>()> recognize) {
  const std::optional<QString> requestId = common::nonEmptyText(payload, "requestId");
  const std::optional<QString> translationId =
      textIfNonEmpty(common::firstMemberOf(payload, {"parentRequestId", "translationRequestId"}));
  const std::optional<QString> ledgerId = translationId ? translationId : requestId;
  const QString attemptId = ledgerId ? attemptIdOf(payload, *ledgerId, ":ocr") : QString();
  if (requestId) timings_.ocr().markOcrStart(*requestId);
  QCoro::Task<Json> recognizing = recordingFailure(std::move(recognize), ledgerId, QStringLiteral("ocr_completed"), attemptId);
  Json result = co_await std::move(recognizing);
  if (requestId) timings_.ocr().markServiceResult(*requestId);
  if (translationId) timings_.translation().markOcrServiceResult(*translationId);
  if (ledgerId) {
    Json fields = {{"attemptId", attemptId.toStdString()},
                   {"success", succeeded(result)},
                   {"failureCode", failureCodeOf(result)},
                   {"failureStage", common::memberOrNull(result, "failureStage")},
                   {"totalElapsedMs", common::memberOrNull(result, "totalElapsedMs")}};
    if (requestId) {
      const bool success = fields["success"].get<bool>();
      fields.update(toJson(timings_.ocr().snapshot(*requestId)));
      fields["success"] = success;
    }
    record(*ledgerId, QStringLiteral("ocr_completed"), std::move(fields));
  }
  co_return result;
}

DockOcrRenderedReply DockTimingMessages::ocrRendered(const DockOcrRenderedReport& report) {
  if (!report.requestId || report.requestId->isEmpty()) return {std::nullopt, QStringLiteral("missing_request_id")};
  const QString& id = *report.requestId;
  const std::optional<DockOcrTimingResult> result = timings_.ocr().finishRendered(id, report.success.value_or(true));
  timings_.translation().markOcrRendered(id);
  if (!result) return {std::nullopt, QStringLiteral("unknown_request")};
  Json fields = {{"attemptId", (report.attemptId ? *report.attemptId : id + QStringLiteral(":ocr-rendered")).toStdString()}};
  fields.update(toJson(*result));
  record(id, QStringLiteral("ocr_rendered"), std::move(fields));
  return {result, QString()};
}

QCoro::Task<Json> DockTimingMessages::timeTranslation(Json payload, std::function<QCoro::Task<Json>()> translate) {
  const std::optional<QString> timingId =
      textIfNonEmpty(common::firstMemberOf(payload, {"parentRequestId", "translationRequestId", "requestId"}));
  const QString attemptId = timingId ? attemptIdOf(payload, *timingId, ":translation") : QString();
  if (timingId) {
    timings_.translation().markTranslationStart(*timingId);
    record(*timingId, QStringLiteral("translation_started"), {{"attemptId", attemptId.toStdString()}});
  }
  QCoro::Task<Json> translating =
      recordingFailure(std::move(translate), timingId, QStringLiteral("translation_failed"), attemptId);
  Json result = co_await std::move(translating);
  if (timingId) {
    timings_.translation().markTranslationServiceResult(*timingId);
    Json elapsed = common::memberOrNull(result, "totalElapsedMs");
    if (elapsed.is_null()) elapsed = common::memberOrNull(common::memberOrNull(result, "translationTiming"), "totalElapsedMs");
    const bool ok = succeeded(result);
    record(*timingId, ok ? QStringLiteral("translation_completed") : QStringLiteral("translation_failed"),
           {{"attemptId", attemptId.toStdString()},
            {"success", ok},
            {"totalElapsedMs", elapsed},
            {"failureCode", failureCodeOf(result)},
            {"failureStage", common::memberOrNull(result, "failureStage")},
            {"nativeStatus", common::memberOrNull(result, "nativeStatus")},
            {"nativeReturnCode", common::memberOrNull(result, "nativeReturnCode")}});
  }
  co_return result;
}

QCoro::Task<DockTranslationRenderedReply> DockTimingMessages::translationRendered(DockTranslationRenderedReport report) {
  const std::optional<QString>& given = report.parentRequestId ? report.parentRequestId : report.requestId;
  if (!given || given->isEmpty()) co_return DockTranslationRenderedReply{Json(), QStringLiteral("missing_request_id")};
  const QString id = *given;
  const std::optional<DockTranslationTimingResult> result =
      timings_.translation().finishRendered(id, report.success.value_or(true));
  if (!result) co_return DockTranslationRenderedReply{Json(), QStringLiteral("unknown_request")};
  const Json evidence = translationRenderedEvidence(id, *result);
  const RenderedRecorder recorder = rendered_;
  if (recorder) co_await recorder(id, evidence);
  Json fields = {{"attemptId", report.attemptId.value_or(id + QStringLiteral(":rendered")).toStdString()}};
  fields.update(evidence);
  record(id, QStringLiteral("rendered"), std::move(fields));
  co_return DockTranslationRenderedReply{evidence, QString()};
}

}  // namespace app
