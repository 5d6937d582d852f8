#include "app/core/chat/store/chat_conversation.h"

#include "common/utf16.h"

namespace app {

QString defaultConversationTitle(AiChatMode mode) {
  return mode == AiChatMode::work ? QStringLiteral("新任务") : QStringLiteral("新对话");
}

QString conversationTitleFromDraft(const QString& draft) { return common::cutUtf16(draft, 24); }

ChatConversation ChatConversation::fresh(AiChatMode mode, ChatDateTime now) {
  ChatConversation conversation;
  conversation.id = chatEnumName(mode) + QLatin1Char('-') + QString::number(now.microsSinceEpoch);
  conversation.title = defaultConversationTitle(mode);
  conversation.mode = mode;
  conversation.createdAt = now;
  conversation.updatedAt = now;
  return conversation;
}

ChatConversation ChatConversation::copyWith(Changes changes, const common::Clock& clock) const {
  ChatConversation next = *this;
  if (changes.title) next.title = std::move(*changes.title);
  if (changes.messages) next.messages = std::move(*changes.messages);
  if (changes.contextSummary) next.contextSummary = std::move(changes.contextSummary);
  if (changes.contextSummaryThroughMessageId) {
    next.contextSummaryThroughMessageId = std::move(changes.contextSummaryThroughMessageId);
  }
  next.updatedAt = ChatDateTime::now(clock);
  return next;
}

}  // namespace app
