#include <stdexcept>

#include "app/core/chat/store/ai_chat_store_api.h"
#include "app/core/history/history_message_names.h"

namespace app {

using common::Json;

QCoro::Task<std::vector<Json>> AiChatStoreGateway::loadConversations() {
  const Json reply = co_await invokeMain_(DesktopWindowKind::aiChat, kAiChatLoadRequested, Json::object());
  std::vector<Json> conversations;
  if (!reply.is_object()) co_return conversations;
  const auto list = reply.find("conversations");
  if (list == reply.end() || !list->is_array()) co_return conversations;
  for (const Json& element : *list) {
    if (!element.is_object()) throw std::runtime_error("aiChat.loadRequested: a stored conversation is not a map");
    conversations.push_back(element);
  }
  co_return conversations;
}

QCoro::Task<void> AiChatStoreGateway::saveConversation(Json conversation) {
  co_await invokeMain_(DesktopWindowKind::aiChat, kAiChatSaveRequested, std::move(conversation));
}

QCoro::Task<void> AiChatStoreGateway::deleteConversation(QString id) {
  Json payload = {{"id", id.toStdString()}};
  co_await invokeMain_(DesktopWindowKind::aiChat, kAiChatDeleteRequested, std::move(payload));
}

}  // namespace app
