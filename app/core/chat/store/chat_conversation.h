#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "app/core/chat/store/ai_chat_enums.h"
#include "app/core/chat/store/chat_date_time.h"
#include "app/core/chat/store/chat_message.h"
#include "common/clock.h"

namespace app {

// The default title of a new conversation: "新对话" (question) or "新任务" (work).
QString defaultConversationTitle(AiChatMode mode);
// The title a first sent draft gives a conversation: its first 24 UTF-16 code units, one fewer
// where the 24th would split a surrogate pair.
QString conversationTitleFromDraft(const QString& draft);

struct ChatConversation {
  QString id;  // mode name, "-", microseconds since the epoch
  QString title;
  AiChatMode mode = AiChatMode::question;
  std::vector<ChatMessage> messages;  // oldest first
  ChatDateTime createdAt;
  ChatDateTime updatedAt;
  std::optional<QString> contextSummary;
  std::optional<QString> contextSummaryThroughMessageId;

  // A new empty conversation of `mode` made at `now`, with the default title.
  static ChatConversation fresh(AiChatMode mode, ChatDateTime now);

  struct Changes {
    std::optional<QString> title;
    std::optional<std::vector<ChatMessage>> messages;
    std::optional<QString> contextSummary;
    std::optional<QString> contextSummaryThroughMessageId;
  };
  // Keeps id, mode and createdAt and every field not given; always moves updatedAt to now.
  ChatConversation copyWith(Changes changes, const common::Clock& clock = common::systemClock()) const;
};

}  // namespace app
