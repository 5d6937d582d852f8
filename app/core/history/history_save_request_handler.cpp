#include "app/core/history/history_save_request_handler.h"

#include "app/core/history/history_errors.h"
#include "app/core/history/history_service.h"

namespace app {

HistorySaveRequestHandler::HistorySaveRequestHandler(HistoryService& service, Prefs prefs, HistoryChanged historyChanged)
    : service_(service), prefs_(std::move(prefs)), historyChanged_(std::move(historyChanged)) {}

QCoro::Task<HistoryRecord> HistorySaveRequestHandler::save(HistorySaveRequest request) {
  const std::optional<bool> enabled = co_await prefs_.getBool(QStringLiteral("settings.saveHistory"));
  if (!enabled.value_or(true) && !request.preserveBeforeReplace && !request.explicitSave.value_or(false)) {
    throw HistoryStateError(QStringLiteral("历史保存总开关已关闭"));
  }
  HistoryRecord record = co_await service_.archiveRequest(request);
  if (historyChanged_) historyChanged_(record);
  co_return record;
}

}  // namespace app
