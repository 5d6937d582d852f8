#include "app/core/chat/store/ai_chat_state.h"

#include <stdexcept>

namespace app {
namespace {

template <class T>
void take(std::optional<T>& given, T& field) {
  if (given) field = std::move(*given);
}

template <class T>
void takeOrClear(std::optional<T>& given, std::optional<T>& field, bool clear) {
  if (clear) {
    field.reset();
  } else if (given) {
    field.reset();
    field.emplace(std::move(*given));
  }
}

}  // namespace

AiChatState AiChatState::initial(const common::Clock& clock) {
  const ChatDateTime now = ChatDateTime::now(clock);
  AiChatState state;
  state.conversations = {ChatConversation::fresh(AiChatMode::question, now), ChatConversation::fresh(AiChatMode::work, now)};
  state.activeConversationId = state.conversations.front().id;
  return state;
}

AiChatState AiChatState::copyWith(Changes changes) const {
  AiChatState next = *this;
  take(changes.conversations, next.conversations);
  take(changes.activeConversationId, next.activeConversationId);
  take(changes.mode, next.mode);
  take(changes.draft, next.draft);
  take(changes.draftAttachments, next.draftAttachments);
  take(changes.providers, next.providers);
  take(changes.providerId, next.providerId);
  take(changes.modelId, next.modelId);
  take(changes.thinkingLevel, next.thinkingLevel);
  take(changes.contextMode, next.contextMode);
  take(changes.permissionMode, next.permissionMode);
  take(changes.attachmentMode, next.attachmentMode);
  take(changes.globalCapabilities, next.globalCapabilities);
  take(changes.sending, next.sending);
  take(changes.loadingConfiguration, next.loadingConfiguration);
  take(changes.elapsedSeconds, next.elapsedSeconds);
  take(changes.taskRunStatus, next.taskRunStatus);
  takeOrClear(changes.taskProgress, next.taskProgress, changes.clearTaskProgress);
  takeOrClear(changes.composerError, next.composerError, changes.clearComposerError);
  takeOrClear(changes.persistenceError, next.persistenceError, changes.clearPersistenceError);
  takeOrClear(changes.requestFailure, next.requestFailure, changes.clearRequestFailure);
  return next;
}

const ChatConversation& AiChatState::activeConversation() const {
  if (const ChatConversation* active = conversationById(activeConversationId)) return *active;
  throw std::logic_error("AiChatState has no conversation " + activeConversationId.toStdString());
}

const ChatConversation* AiChatState::conversationById(const QString& id) const {
  for (const ChatConversation& conversation : conversations) {
    if (conversation.id == id) return &conversation;
  }
  return nullptr;
}

std::vector<ChatConversation> AiChatState::visibleConversations() const {
  std::vector<ChatConversation> visible;
  for (const ChatConversation& conversation : conversations) {
    if (conversation.mode == mode) visible.push_back(conversation);
  }
  return visible;
}

const ConfiguredAiProvider* AiChatState::activeProvider() const {
  for (const ConfiguredAiProvider& provider : providers) {
    if (provider.id == providerId) return &provider;
  }
  return nullptr;
}

const ConfiguredAiModel* AiChatState::activeModel() const {
  const ConfiguredAiProvider* provider = activeProvider();
  return provider ? provider->modelById(modelId) : nullptr;
}

}  // namespace app
