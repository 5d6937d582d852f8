#include "app/core/chat/store/chat_conversation.h"

#include "common/utf16.h"
#include "common/field_changes.h"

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
  using common::applyChange;
  ChatConversation next = *this;
  applyChange(next.title, std::move(changes.title));
  applyChange(next.messages, std::move(changes.messages));
  applyChange(next.contextSummary, std::move(changes.contextSummary));
  applyChange(next.contextSummaryThroughMessageId, std::move(changes.contextSummaryThroughMessageId));
  next.updatedAt = ChatDateTime::now(clock);
  return next;
}

}  // namespace app
