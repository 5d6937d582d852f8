#include "app/core/chat/store/ai_chat_store_messages.h"

#include <stdexcept>

#include "app/core/chat/store/chat_conversation_codec.h"
#include "app/core/history/history_message_names.h"

namespace app {

using common::Json;

QCoro::Task<AiChatStoredConversations> AiChatStoreGateway::loadConversations() {
  // Named values: this compiler mishandles temporaries inside an awaited expression.
  MessageName method = kAiChatLoadRequested;
  const common::Clock& clock = clock_;  // the clock outlives this gateway, which may go while it waits
  const Json reply = co_await invokeMain_(DesktopWindowKind::aiChat, std::move(method), Json::object());
  AiChatStoredConversations stored;
  if (!reply.is_object()) co_return stored;
  const auto list = reply.find("conversations");
  if (list == reply.end() || !list->is_array()) co_return stored;
  for (const Json& element : *list) {
    if (!element.is_object()) throw std::runtime_error("aiChat.loadRequested: a stored conversation is not a map");
  }
  stored.conversations = conversationsFromJson(*list, clock, &stored.problems);
  co_return stored;
}

QCoro::Task<void> AiChatStoreGateway::saveConversation(ChatConversation conversation) {
  MessageName method = kAiChatSaveRequested;
  Json payload = conversationToJson(conversation);
  co_await invokeMain_(DesktopWindowKind::aiChat, std::move(method), std::move(payload));
}

QCoro::Task<void> AiChatStoreGateway::deleteConversation(QString id) {
  MessageName method = kAiChatDeleteRequested;
  Json payload = {{"id", id.toStdString()}};
  co_await invokeMain_(DesktopWindowKind::aiChat, std::move(method), std::move(payload));
}

}  // namespace app
