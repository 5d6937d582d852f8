#include "app/features/history/history_ipc_gateway.h"
#include "app/core/history/history_message_names.h"
#include "app/core/history/history_record_messages.h"

namespace app {

HistoryIpcGateway::HistoryIpcGateway(MainWindowMessageSender send, const common::Clock& clock)
    : send_(std::move(send)), clock_(clock) {}

namespace {

QCoro::Task<common::Json> send(const MainWindowMessageSender& sender, const common::Clock& clock, MessageName method,
                               common::Json payload) {
  const QString requestId = QStringLiteral("history-%1").arg(clock.wallMicros());
  co_return co_await sender(QString::fromLatin1("history"), method, requestId, std::move(payload));
}

}  // namespace

QCoro::Task<HistoryQueryResult> HistoryIpcGateway::query(HistoryQuery query) {
  const common::Json reply = co_await send(send_, clock_, kHistoryQuery, historyJson(query));
  co_return reply.is_object() ? historyQueryResultFromJson(reply) : HistoryQueryResult{};
}

QCoro::Task<void> HistoryIpcGateway::clearAll() {
  co_await send(send_, clock_, kHistoryClearRequested, common::Json::object());
}

QCoro::Task<void> HistoryIpcGateway::deleteRecords(QStringList recordIds) {
  common::Json ids = common::Json::array();
  for (const auto& id : recordIds) ids.push_back(id.toStdString());
  common::Json payload = common::Json::object();
  payload["recordIds"] = std::move(ids);
  co_await send(send_, clock_, kHistoryDeleteRequested, std::move(payload));
}

QCoro::Task<void> HistoryIpcGateway::cancelSemanticIndex() {
  co_await send(send_, clock_, kHistorySemanticCancelRequested, common::Json::object());
}

QCoro::Task<void> HistoryIpcGateway::retrySemanticIndex() {
  co_await send(send_, clock_, kHistorySemanticRetryRequested, common::Json::object());
}

QCoro::Task<void> HistoryIpcGateway::rebuildSemanticIndex() {
  co_await send(send_, clock_, kHistorySemanticRebuildRequested, common::Json::object());
}

}  // namespace app
