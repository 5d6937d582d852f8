#pragma once

#include <QString>

#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "common/json.h"

namespace app {

class HistoryService;
class MessageRegistry;

// "aiChat.loadRequested", "aiChat.saveRequested" and "aiChat.deleteRequested" answer
// "AI_CHAT_STORE_UNAVAILABLE" until the history service that keeps the conversations registers
// them; "aiChat.configRequested" answers "AI_CHAT_CONFIG_UNAVAILABLE" until the AI provider
// catalog adds it.
void reserveAiChatMessages(MessageRegistry& registry);
// Where the conversations are kept: the history service's chat store in the main window.
struct AiChatConversations {
  std::function<QCoro::Task<std::vector<common::Json>>()> load;  // newest first
  std::function<QCoro::Task<void>(common::Json)> save;           // one conversation map
  std::function<QCoro::Task<void>(QString)> remove;              // by id
};
AiChatConversations aiChatConversationsOf(HistoryService& service);
void registerAiChatMessages(MessageRegistry& registry, AiChatConversations conversations);

}  // namespace app
