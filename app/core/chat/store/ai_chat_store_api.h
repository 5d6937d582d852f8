#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/chat/store/chat_conversation.h"

namespace app {

// What the store held: its readable conversations, the first of each id, in order, and one line
// (id and cause) per conversation or message it skipped.
struct AiChatStoredConversations {
  std::vector<ChatConversation> conversations;
  QStringList problems;
};

// The conversation store as one chat window sees it (the main window's history keeps it).
class AiChatStoreApi {
 public:
  virtual ~AiChatStoreApi() = default;
  virtual QCoro::Task<AiChatStoredConversations> loadConversations() = 0;
  virtual QCoro::Task<void> saveConversation(ChatConversation conversation) = 0;
  virtual QCoro::Task<void> deleteConversation(QString id) = 0;
};

}  // namespace app
