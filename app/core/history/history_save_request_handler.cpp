#include "app/core/history/history_save_request_handler.h"

#include "app/core/history/history_errors.h"
#include "app/core/history/history_service.h"
#include "app/core/foundation/channel/channel_error.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

HistorySaveRequestHandler::HistorySaveRequestHandler(HistoryService& service, Prefs prefs, HistoryChanged historyChanged)
    : service_(service), prefs_(std::move(prefs)), historyChanged_(std::move(historyChanged)) {}

QCoro::Task<HistoryRecord> HistorySaveRequestHandler::save(Json payload) {
  const std::optional<bool> enabled = co_await prefs_.getBool(QStringLiteral("settings.saveHistory"));
  if (!enabled.value_or(true) && !common::isTrue(payload, "preserveBeforeReplace") && !common::isTrue(payload, "explicitSave")) {
    throw HistoryStateError(QStringLiteral("历史保存总开关已关闭"));
  }
  HistoryRecord record = co_await service_.archivePayload(payload);
  if (historyChanged_) historyChanged_(record);
  co_return record;
}

QCoro::Task<Json> HistorySaveRequestHandler::reply(HistorySaveRequestHandler* handler, Json payload) {
  if (!handler) {
    throw ChannelError(QStringLiteral("HISTORY_SERVICE_UNAVAILABLE"), QStringLiteral("History service is not available"));
  }
  HistoryRecord record;
  try {
    record = co_await handler->save(std::move(payload));
  } catch (const HistoryRevisionConflict& conflict) {
    throw ChannelError(QString::fromLatin1(HistoryRevisionConflict::kCode), HistoryRevisionConflict::message(),
                       conflict.toJson());
  }
  co_return Json{{"saved", true},
                 {"history", {{"recordId", record.id.toStdString()}, {"recordRevision", record.contentRevision}}}};
}

}  // namespace app
