#include "app/features/history/history_ipc_gateway.h"
#include "app/core/history/history_message_names.h"

namespace app {

HistoryIpcGateway::HistoryIpcGateway(MainWindowMessageSender send, const common::Clock& clock)
    : send_(std::move(send)), clock_(clock) {}

QCoro::Task<common::Json> HistoryIpcGateway::send(MessageName method, common::Json payload) {
  const QString requestId = QStringLiteral("history-%1").arg(clock_.wallMicros());
  co_return co_await send_(QString::fromLatin1("history"), method, requestId, std::move(payload));
}

QCoro::Task<HistoryQueryResult> HistoryIpcGateway::query(HistoryQuery query) {
  const common::Json reply = co_await send(kHistoryQuery, query.toJson());
  co_return reply.is_object() ? HistoryQueryResult::fromJson(reply) : HistoryQueryResult{};
}

QCoro::Task<void> HistoryIpcGateway::clearAll() {
  co_await send(kHistoryClearRequested, common::Json::object());
}

QCoro::Task<void> HistoryIpcGateway::deleteRecords(QStringList recordIds) {
  common::Json ids = common::Json::array();
  for (const auto& id : recordIds) ids.push_back(id.toStdString());
  common::Json payload = common::Json::object();
  payload["recordIds"] = std::move(ids);
  co_await send(kHistoryDeleteRequested, std::move(payload));
}

QCoro::Task<void> HistoryIpcGateway::cancelSemanticIndex() {
  co_await send(kHistorySemanticCancelRequested, common::Json::object());
}

QCoro::Task<void> HistoryIpcGateway::retrySemanticIndex() {
  co_await send(kHistorySemanticRetryRequested, common::Json::object());
}

QCoro::Task<void> HistoryIpcGateway::rebuildSemanticIndex() {
  co_await send(kHistorySemanticRebuildRequested, common::Json::object());
}

}  // namespace app
