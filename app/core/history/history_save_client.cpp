#include "app/core/history/history_save_client.h"

#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/history/history_errors.h"
#include "app/core/history/history_message_names.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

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

}  // namespace app
