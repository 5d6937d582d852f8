#include "app/core/history/history_save_message.h"

#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/history/history_errors.h"
#include "app/core/history/history_message_names.h"
#include "app/core/history/history_record_messages.h"
#include "app/core/history/history_save_request_handler.h"
#include "common/json_fields.h"

namespace app {

using common::Json;
using common::jsonText;
using common::jsonTruncated;

HistorySaveRequest historySaveRequestFromJson(const Json& payload) {
  if (!payload.is_object()) throw HistoryArgumentError(QStringLiteral("History save payload is not a map"));
  HistorySaveRequest p;
  const auto kindIt = payload.find("kind");
  const QString kindName = kindIt != payload.end() && kindIt->is_string()
                               ? QString::fromStdString(kindIt->get<std::string>())
                               : QString::fromStdString(kindIt == payload.end() ? std::string() : kindIt->dump());
  const auto kind = recordKindNamed(kindName);
  if (!kind) throw HistoryArgumentError(QStringLiteral("Invalid history kind: ") + kindName);
  const auto history = payload.find("history");
  if (history != payload.end()) p.context = historyToolContextFromJson(*history);
  const auto operation = jsonText(payload, "operation");
  if (operation) {
    p.operation = *operation;
  } else if (common::isTrue(payload, "saveAsCopy")) {
    p.operation = QStringLiteral("copy");
  } else {
    p.operation = p.context ? QStringLiteral("update") : QStringLiteral("create");
  }
  if (p.operation != QLatin1String("create") && p.operation != QLatin1String("update") &&
      p.operation != QLatin1String("copy")) {
    throw HistoryArgumentError(QStringLiteral("Invalid history operation: ") + p.operation);
  }
  p.expectedRevision = jsonTruncated(payload, "expectedRevision");
  if (!p.expectedRevision && p.context) p.expectedRevision = p.context->recordRevision;

  const auto ms = payload.find("moduleState");
  p.hasModuleState = ms != payload.end();
  if (p.hasModuleState && ms->is_object()) p.moduleState = *ms;
  const Json& moduleState = p.moduleState;

  HistoryRecord& d = p.draft;
  d.kind = *kind;
  d.title = jsonText(payload, "title").value_or(QStringLiteral("未命名历史记录"));
  d.sourceApp = jsonText(payload, "sourceApp");
  d.sourceFileName = jsonText(payload, "sourceFileName");
  d.ocrStatus = jsonText(payload, "ocrStatus").value_or(QStringLiteral("none"));
  for (const char* key : kHistorySaveTextMembers) historyTextMember(d, key) = jsonText(payload, key);
  d.annotationsJson = jsonText(payload, "annotationsJson");
  d.colorsJson = jsonText(payload, "colorsJson");
  d.moduleStateJson = QString::fromStdString(common::writeJson(moduleState));
  const auto textFrom = [&](const char* key, bool* given) -> std::optional<QString> {
    const auto it = payload.find(key);
    if (it != payload.end() && it->is_string()) {
      *given = true;
      return QString::fromStdString(it->get<std::string>());
    }
    const auto inner = moduleState.find(key);
    if (inner != moduleState.end() && inner->is_string()) {
      *given = true;
      return QString::fromStdString(inner->get<std::string>());
    }
    return std::nullopt;
  };
  d.effectiveModelId = textFrom("effectiveModelId", &p.modelIdGiven);
  d.effectiveModelVersion = textFrom("effectiveModelVersion", &p.modelVersionGiven);
  if (payload.contains("fallbackUsed")) {
    p.fallbackGiven = true;
    d.fallbackUsed = common::isTrue(payload, "fallbackUsed");
  } else if (moduleState.contains("fallbackUsed") || moduleState.contains("usedFallbackModel")) {
    p.fallbackGiven = true;
    d.fallbackUsed = common::isTrue(moduleState, "fallbackUsed") || common::isTrue(moduleState, "usedFallbackModel");
  }
  const auto input = payload.find("input");
  if (input != payload.end() && input->is_object()) {
    if (auto path = jsonText(*input, "path"); path && !path->isEmpty()) p.inputPath = path;
    d.width = jsonTruncated(*input, "width");
    d.height = jsonTruncated(*input, "height");
  }
  for (const char* key : {"sourceApp", "sourceFileName", "annotationsJson", "colorsJson"})
    if (common::givenMemberOf(payload, key)) p.namedMembers.insert(QString::fromLatin1(key));
  for (const char* key : kHistorySaveTextMembers)
    if (common::givenMemberOf(payload, key)) p.namedMembers.insert(QString::fromLatin1(key));
  p.preserveBeforeReplace = common::isTrue(payload, "preserveBeforeReplace");
  p.explicitSave = common::isTrue(payload, "explicitSave");
  return p;
}

HistorySaveClient::HistorySaveClient(MainWindowMessageSender send, const common::Clock& clock)
    : send_(std::move(send)), clock_(clock) {}

Json HistorySaveClient::requestPayload(const Json& payload) {
  if (!payload.is_object()) throw HistoryArgumentError(QStringLiteral("History save payload is not a map"));
  Json request = payload;
  const auto context = historyToolContextFromJson(request.value("history", Json()));
  if (!context) {
    if (!common::givenMemberOf(request, "operation")) request["operation"] = "create";
    return request;
  }
  if (!common::givenMemberOf(request, "operation")) {
    const auto copy = request.find("saveAsCopy");
    const bool asCopy = copy != request.end() && copy->is_boolean() && copy->get<bool>();
    request["operation"] = asCopy ? "copy" : "update";
  }
  if (!common::givenMemberOf(request, "expectedRevision")) request["expectedRevision"] = context->recordRevision;
  return request;
}

QCoro::Task<std::optional<HistoryToolContext>> HistorySaveClient::save(Json payload) {
  Json request = requestPayload(payload);
  const QString requestId = QString::number(clock_.wallMicros());
  const Json reply = co_await send_(QStringLiteral("history"), kHistorySaveRequested, requestId, std::move(request));
  if (!reply.is_object()) co_return std::nullopt;
  co_return historyToolContextFromJson(reply.value("history", Json()));
}

QCoro::Task<Json> historySaveReply(HistorySaveRequestHandler* handler, Json payload) {
  if (!handler) {
    throw ChannelError(QStringLiteral("HISTORY_SERVICE_UNAVAILABLE"), QStringLiteral("History service is not available"));
  }
  HistoryRecord record;
  try {
    record = co_await handler->save(historySaveRequestFromJson(payload));
  } catch (const HistoryRevisionConflict& conflict) {
    throw ChannelError(QString::fromLatin1(HistoryRevisionConflict::kCode), HistoryRevisionConflict::message(),
                       historyJson(conflict));
  }
  co_return Json{{"saved", true},
                 {"history", {{"recordId", record.id.toStdString()}, {"recordRevision", record.contentRevision}}}};
}

}  // namespace app
