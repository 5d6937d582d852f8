#include "app/core/chat/store/chat_message.h"

#include "common/field_changes.h"

namespace app {

ChatMessage ChatMessage::copyWith(Changes changes) const {
  using common::applyChange;
  ChatMessage next = *this;
  applyChange(next.content, std::move(changes.content));
  applyChange(next.attachments, std::move(changes.attachments));
  applyChange(next.status, std::move(changes.status));
  applyChange(next.reasoning, std::move(changes.reasoning));
  applyChange(next.thinkingCount, std::move(changes.thinkingCount));
  applyChange(next.durationMs, std::move(changes.durationMs));
  applyChange(next.promptTokens, std::move(changes.promptTokens));
  applyChange(next.completionTokens, std::move(changes.completionTokens));
  applyChange(next.contextSignature, std::move(changes.contextSignature));
  applyChange(next.historyColors, std::move(changes.historyColors));
  applyChange(next.error, std::move(changes.error));
  return next;
}

}  // namespace app
