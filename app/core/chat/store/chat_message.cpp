#include "app/core/chat/store/chat_message.h"

namespace app {
namespace {

template <class T>
void take(std::optional<T>& given, T& field) {
  if (given) field = std::move(*given);
}

template <class T>
void take(std::optional<T>& given, std::optional<T>& field) {
  if (given) field = std::move(given);
}

}  // namespace

ChatMessage ChatMessage::copyWith(Changes changes) const {
  ChatMessage next = *this;
  take(changes.content, next.content);
  take(changes.attachments, next.attachments);
  take(changes.status, next.status);
  take(changes.reasoning, next.reasoning);
  take(changes.thinkingCount, next.thinkingCount);
  take(changes.durationMs, next.durationMs);
  take(changes.promptTokens, next.promptTokens);
  take(changes.completionTokens, next.completionTokens);
  take(changes.contextSignature, next.contextSignature);
  take(changes.historyColors, next.historyColors);
  take(changes.error, next.error);
  return next;
}

}  // namespace app
