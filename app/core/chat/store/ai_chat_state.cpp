#include "app/core/chat/store/ai_chat_state.h"

#include <stdexcept>

#include "common/field_changes.h"

namespace app {
AiChatState AiChatState::initial(const common::Clock& clock) {
  const ChatDateTime now = ChatDateTime::now(clock);
  AiChatState state;
  state.conversations = {ChatConversation::fresh(AiChatMode::question, now), ChatConversation::fresh(AiChatMode::work, now)};
  state.activeConversationId = state.conversations.front().id;
  return state;
}

AiChatState AiChatState::copyWith(Changes changes) const {
  using common::applyChange;
  AiChatState next = *this;
  applyChange(next.conversations, std::move(changes.conversations));
  applyChange(next.activeConversationId, std::move(changes.activeConversationId));
  applyChange(next.mode, std::move(changes.mode));
  applyChange(next.draft, std::move(changes.draft));
  applyChange(next.draftAttachments, std::move(changes.draftAttachments));
  applyChange(next.providers, std::move(changes.providers));
  applyChange(next.providerId, std::move(changes.providerId));
  applyChange(next.modelId, std::move(changes.modelId));
  applyChange(next.thinkingLevel, std::move(changes.thinkingLevel));
  applyChange(next.contextMode, std::move(changes.contextMode));
  applyChange(next.permissionMode, std::move(changes.permissionMode));
  applyChange(next.attachmentMode, std::move(changes.attachmentMode));
  applyChange(next.globalCapabilities, std::move(changes.globalCapabilities));
  applyChange(next.sending, std::move(changes.sending));
  applyChange(next.loadingConfiguration, std::move(changes.loadingConfiguration));
  applyChange(next.elapsedSeconds, std::move(changes.elapsedSeconds));
  applyChange(next.taskRunStatus, std::move(changes.taskRunStatus));
  applyChange(next.taskProgress, std::move(changes.taskProgress), changes.clearTaskProgress);
  applyChange(next.composerError, std::move(changes.composerError), changes.clearComposerError);
  applyChange(next.persistenceError, std::move(changes.persistenceError), changes.clearPersistenceError);
  applyChange(next.requestFailure, std::move(changes.requestFailure), changes.clearRequestFailure);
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
