#include "app/core/history/history_messages.h"

#include "app/core/annotation/annotation_message_names.h"
#include "app/core/history/history_message_names.h"
#include "app/core/history/history_query.h"
#include "app/core/history/history_save_message.h"
#include "app/core/history/history_save_request_handler.h"
#include "app/core/history/history_service.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/history/history_record_messages.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

[[noreturn]] void fail(const char* code) { throw ChannelError(QString::fromLatin1(code), QString()); }

MessageRegistry::Handler loaderUnavailable(bool blankAllowed) {
  return [blankAllowed](MessageContext call) -> QCoro::Task<Json> {
    historyRecordIdOf(call.payload, blankAllowed);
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
    static_cast<void>(historyQueryFromJson(call.payload));  // a malformed query fails as such first
    fail("HISTORY_SERVICE_UNAVAILABLE");
    co_return Json();
  });
  for (MessageName name : {kHistoryDeleteRequested, kHistoryClearRequested, kHistorySaveRequested,
                           kHistorySemanticRebuildRequested, kHistorySemanticRetryRequested, kHistorySemanticCancelRequested})
    registry.reserve(name, MessageRegistry::failWith("HISTORY_SERVICE_UNAVAILABLE"));
  registry.reserve(kHistorySettingsRequested, MessageRegistry::failWith("HISTORY_SETTINGS_UNAVAILABLE"));
  registry.reserve(kHistoryOpenRequested, loaderUnavailable(true));
  registry.reserve(kAnnotationEditorOpenHistory, loaderUnavailable(false));
}

void registerHistoryMessages(MessageRegistry& registry, HistoryService& service, HistoryChangedBroadcast changed) {
  HistoryService* history = &service;
  registry.add(kHistoryQuery, [history](MessageContext call) -> QCoro::Task<Json> {
    const HistoryQuery query = historyQueryFromJson(call.payload);
    co_return historyJson(co_await history->query(query));
  });
  registry.add(kHistoryDeleteRequested, [history, changed](MessageContext call) -> QCoro::Task<Json> {
    co_await history->deleteRecords(common::textElements(call.payload, "recordIds"));
    co_await changed(std::nullopt);
    co_return Json{{"deleted", true}};
  });
  // A change of the whole history or of its index, announced afterwards, and its fixed reply.
  const auto change = [changed](std::function<QCoro::Task<void>()> action, Json reply) {
    return [changed, action = std::move(action), reply = std::move(reply)](MessageContext) -> QCoro::Task<Json> {
      co_await action();
      co_await changed(std::nullopt);
      co_return reply;
    };
  };
  registry.add(kHistoryClearRequested, change([history] { return history->clearAll(); }, {{"cleared", true}}));
  registry.add(kHistorySemanticRebuildRequested,
               change([history] { return history->rebuildSemanticIndex(); }, {{"started", true}}));
  registry.add(kHistorySemanticRetryRequested,
               change([history] { return history->retrySemanticIndex(); }, {{"started", true}}));
  registry.add(kHistorySemanticCancelRequested,
               change([history] { return history->cancelSemanticIndex(); }, {{"cancelled", true}}));
}

QCoro::Task<void> sendHistoryChanged(const MessageBroadcast& broadcast, const std::optional<HistoryRecord>& record) {
  Json payload = Json::object();
  if (record) payload = {{"recordId", record->id.toStdString()}, {"recordRevision", record->contentRevision}};
  return broadcast(kHistoryChanged, std::move(payload), DesktopWindowKind::history, "refresh");
}

void registerHistorySaveMessage(MessageRegistry& registry, HistorySaveRequestHandler& handler) {
  registry.add(kHistorySaveRequested, [saver = &handler](MessageContext call) {
    return historySaveReply(saver, std::move(call.payload));
  });
}

}  // namespace app
