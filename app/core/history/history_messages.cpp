#include "app/core/history/history_messages.h"

#include "app/core/annotation/annotation_message_names.h"
#include "app/core/history/history_message_names.h"
#include "app/core/history/history_query.h"
#include "app/core/history/history_save_message.h"
#include "app/core/history/history_save_request_handler.h"
#include "app/core/history/history_service.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/channel/channel_error.h"

namespace app {

using common::Json;

namespace {

[[noreturn]] void fail(const char* code) { throw ChannelError(QString::fromLatin1(code), QString()); }

// The answer of a record opener that has not started: its record id is checked first.
MessageRegistry::Handler loaderUnavailable(void (*checkRecordId)(const Json& payload)) {
  return [checkRecordId](MessageContext call) -> QCoro::Task<Json> {
    checkRecordId(call.payload);
    fail("HISTORY_LOADER_UNAVAILABLE");
    co_return Json();
  };
}

}  // namespace

QString historyRecordIdOf(const Json& payload, bool blankAllowed) {
  const auto it = payload.find("recordId");
  if (it == payload.end() || !it->is_string()) fail("INVALID_HISTORY_RECORD_ID");
  const QString id = QString::fromStdString(it->get<std::string>());
  if (blankAllowed ? id.isEmpty() : id.trimmed().isEmpty()) fail("INVALID_HISTORY_RECORD_ID");
  return id;
}

void reserveHistoryMessages(MessageRegistry& registry) {
  registry.reserve(kHistoryQuery, [](MessageContext call) -> QCoro::Task<Json> {
    static_cast<void>(kHistoryPageQuery.request.decode(call.payload));  // a malformed query fails as such first
    fail("HISTORY_SERVICE_UNAVAILABLE");
    co_return Json();
  });
  for (MessageName name : {kHistoryDeleteRequested, kHistoryClearRequested, kHistorySaveRequested,
                           kHistorySemanticRebuildRequested, kHistorySemanticRetryRequested, kHistorySemanticCancelRequested})
    registry.reserve(name, MessageRegistry::failWith("HISTORY_SERVICE_UNAVAILABLE"));
  registry.reserve(kHistorySettingsRequested, MessageRegistry::failWith("HISTORY_SETTINGS_UNAVAILABLE"));
  registry.reserve(kHistoryOpenRequested, loaderUnavailable([](const Json& payload) { kHistoryOpen.request.decode(payload); }));
  registry.reserve(kAnnotationEditorOpenHistory,
                   loaderUnavailable([](const Json& payload) { historyRecordIdOf(payload, false); }));
}

void registerHistoryMessages(MessageRegistry& registry, HistoryService& service, HistoryChangedBroadcast changed) {
  HistoryService* history = &service;
  registry.add(kHistoryPageQuery, [history](HistoryQuery query) -> QCoro::Task<HistoryQueryResult> {
    co_return co_await history->query(query);
  });
  registry.add(kHistoryDelete, [history, changed](HistoryDeleteRequest request) -> QCoro::Task<HistoryDeleteReply> {
    co_await history->deleteRecords(request.recordIds);
    co_await changed(std::nullopt);
    co_return HistoryDeleteReply{};
  });
  // A change of the whole history or of its index, announced afterwards, and its fixed reply.
  const auto change = [changed]<class Reply>(std::function<QCoro::Task<void>()> action, Reply) {
    return [changed, action = std::move(action)]() -> QCoro::Task<Reply> {
      co_await action();
      co_await changed(std::nullopt);
      co_return Reply{};
    };
  };
  registry.add(kHistoryClear, change([history] { return history->clearAll(); }, HistoryClearReply{}));
  registry.add(kHistorySemanticRebuild, change([history] { return history->rebuildSemanticIndex(); }, HistoryIndexStarted{}));
  registry.add(kHistorySemanticRetry, change([history] { return history->retrySemanticIndex(); }, HistoryIndexStarted{}));
  registry.add(kHistorySemanticCancel, change([history] { return history->cancelSemanticIndex(); }, HistoryIndexCancelled{}));
}

QCoro::Task<void> sendHistoryChanged(const MessageBroadcast& broadcast, const std::optional<HistoryRecord>& record) {
  HistoryChangedNotice notice;
  if (record) notice = {.recordId = record->id, .recordRevision = record->contentRevision};
  return broadcast(kHistoryChanged, kHistoryChangedNotice.request.encode(notice), DesktopWindowKind::history, "refresh");
}

void registerHistorySaveMessage(MessageRegistry& registry, HistorySaveRequestHandler& handler) {
  registry.add(kHistorySave, [saver = &handler](HistorySaveRequest request) {
    return answerHistorySave(*saver, std::move(request));
  });
}

}  // namespace app
