#include "app/core/history/ai_chat_messages.h"

#include <functional>

#include "app/core/history/ai_chat_store.h"
#include "app/core/history/history_errors.h"
#include "app/core/history/history_message_names.h"
#include "app/core/history/history_messages.h"
#include "app/core/history/history_service.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/channel/channel_error.h"

namespace app {

using common::Json;

void reserveAiChatMessages(MessageRegistry& registry) {
  for (MessageName name : {kAiChatLoadRequested, kAiChatSaveRequested, kAiChatDeleteRequested})
    registry.reserve(name, MessageRegistry::failWith("AI_CHAT_STORE_UNAVAILABLE"));
  registry.reserve(kAiChatConfigRequested, MessageRegistry::failWith("AI_CHAT_CONFIG_UNAVAILABLE"));
}

namespace {

// Blocking, in the history's write queue.
AiChatStore& chatStoreOf(HistoryService* history) {
  AiChatStore* store = history->aiChatStore();
  if (!store) throw HistoryStateError(QStringLiteral("HistoryService 未初始化"));
  return *store;
}

std::vector<Json> loadBlocking(HistoryService* history) { return chatStoreOf(history).loadConversations(); }
void saveBlocking(HistoryService* history, const Json& conversation) { chatStoreOf(history).saveConversation(conversation); }
void deleteBlocking(HistoryService* history, const QString& id) { chatStoreOf(history).deleteConversation(id); }

// Work is bound with std::bind_front: GCC 12 copies lambda captures of coroutine frame variables
// without their copy constructor.
QCoro::Task<std::vector<Json>> loadConversations(HistoryService* history) {
  co_await history->ensureReady();
  co_return co_await history->write(std::bind_front(&loadBlocking, history));
}

QCoro::Task<void> saveConversation(HistoryService* history, Json conversation) {
  co_await history->ensureReady();
  // Moved, not copied: a conversation can be megabytes, and this runs on the window's loop.
  co_await history->write(std::bind_front(&saveBlocking, history, std::move(conversation)));
}

QCoro::Task<void> deleteConversation(HistoryService* history, QString id) {
  co_await history->ensureReady();
  co_await history->write(std::bind_front(&deleteBlocking, history, id));
}

}  // namespace

AiChatConversations aiChatConversationsOf(HistoryService& service) {
  HistoryService* history = &service;
  return {.load = std::bind_front(&loadConversations, history),
          .save = std::bind_front(&saveConversation, history),
          .remove = std::bind_front(&deleteConversation, history)};
}

void registerAiChatMessages(MessageRegistry& registry, AiChatConversations conversations) {
  registry.add(kAiChatLoad, [load = conversations.load]() -> QCoro::Task<AiChatLoadReply> {
    std::vector<Json> stored = co_await load();
    AiChatLoadReply reply;
    for (Json& conversation : stored) reply.conversations.push_back(std::move(conversation));
    co_return reply;
  });
  registry.add(kAiChatSave, [save = conversations.save](AiChatSaveRequest request) -> QCoro::Task<AiChatSaveReply> {
    co_await save(std::move(request.conversation));
    co_return AiChatSaveReply{};
  });
  registry.add(
      kAiChatDelete,
      [remove = conversations.remove](AiChatDeleteRequest request) -> QCoro::Task<AiChatDeleteReply> {
        co_await remove(std::move(request.id));
        co_return AiChatDeleteReply{};
      },
      [](const MessageContext& call) {
        if (!call.payload.contains("id")) throw ChannelError(QStringLiteral("AI_CHAT_BAD_ARGS"), QString());
      });
}

}  // namespace app
