#include "app/features/history/history_ipc_gateway.h"

#include "app/core/history/history_messages.h"

namespace app {

namespace {

// The call has been answered; its fixed reply says nothing more.
template <class Reply>
QCoro::Task<void> answered(QCoro::Task<Reply> call) {
  co_await std::move(call);
}

}  // namespace

HistoryIpcGateway::HistoryIpcGateway(MainWindowMessageSender send, const common::Clock& clock)
    : line_(std::move(send), desktopWindowKindName(DesktopWindowKind::history)), clock_(clock) {}

QString HistoryIpcGateway::requestId() const { return QStringLiteral("history-%1").arg(clock_.wallMicros()); }

QCoro::Task<HistoryQueryResult> HistoryIpcGateway::query(HistoryQuery query) {
  return line_.send(kHistoryPageQuery, std::move(query), requestId());
}

QCoro::Task<void> HistoryIpcGateway::clearAll() { return answered(line_.send(kHistoryClear, NoPayload{}, requestId())); }

QCoro::Task<void> HistoryIpcGateway::deleteRecords(QStringList recordIds) {
  HistoryDeleteRequest request{.recordIds = {recordIds.begin(), recordIds.end()}};
  return answered(line_.send(kHistoryDelete, std::move(request), requestId()));
}

QCoro::Task<void> HistoryIpcGateway::cancelSemanticIndex() {
  return answered(line_.send(kHistorySemanticCancel, NoPayload{}, requestId()));
}

QCoro::Task<void> HistoryIpcGateway::retrySemanticIndex() {
  return answered(line_.send(kHistorySemanticRetry, NoPayload{}, requestId()));
}

QCoro::Task<void> HistoryIpcGateway::rebuildSemanticIndex() {
  return answered(line_.send(kHistorySemanticRebuild, NoPayload{}, requestId()));
}

}  // namespace app
