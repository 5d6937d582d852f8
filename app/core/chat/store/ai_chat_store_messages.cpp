#include "app/core/chat/store/ai_chat_store_messages.h"

#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

#include <qcoro/qcorofuture.h>

#include "app/core/chat/store/chat_conversation_codec.h"
#include "app/core/history/history_message_names.h"
#include "app/core/history/history_messages.h"

namespace app {

using common::Json;

QCoro::Task<AiChatStoredConversations> AiChatStoreGateway::loadConversations() {
  // Named values: this compiler mishandles temporaries inside an awaited expression.
  MessageName method = kAiChatLoadRequested;
  const common::Clock& clock = clock_;  // the clock outlives this gateway, which may go while it waits
  Json reply = co_await invokeMain_(DesktopWindowKind::aiChat, std::move(method), Json::object());
  AiChatStoredConversations stored;
  if (!reply.is_object()) co_return stored;
  const auto list = reply.find("conversations");
  if (list == reply.end() || !list->is_array()) co_return stored;
  for (const Json& element : *list) {
    if (!element.is_object()) throw std::runtime_error("aiChat.loadRequested: a stored conversation is not a map");
  }
  // Read on the thread pool: a long conversation is megabytes of text, which the window's loop
  // would be held reading.
  Json conversations = std::move(*list);
  QFuture<AiChatStoredConversations> reading = QtConcurrent::run([conversations = std::move(conversations), &clock] {
    AiChatStoredConversations read;
    read.conversations = conversationsFromJson(conversations, clock, &read.problems);
    return read;
  });
  stored = co_await reading;
  co_return stored;
}

QCoro::Task<void> AiChatStoreGateway::saveConversation(ChatConversation conversation) {
  // Written and sent before the first wait: a window that closes right after still has its saves
  // taken by the main window, and saves and deletes reach the store in the order they were made.
  MessageName method = kAiChatSaveRequested;
  Json payload = conversationToJson(conversation);
  co_await invokeMain_(DesktopWindowKind::aiChat, std::move(method), std::move(payload));
}

QCoro::Task<void> AiChatStoreGateway::deleteConversation(QString id) {
  QCoro::Task<AiChatDeleteReply> deleting =
      MessageLine(invokeMain_, DesktopWindowKind::aiChat).send(kAiChatDelete, AiChatDeleteRequest{.id = std::move(id)}, QString());
  co_await std::move(deleting);
}

}  // namespace app
