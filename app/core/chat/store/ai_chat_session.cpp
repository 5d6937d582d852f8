#include "app/core/chat/store/ai_chat_session.h"

#include <algorithm>

namespace app {
namespace {

const ConfiguredAiModel* firstEnabledModel(const ConfiguredAiProvider& provider) {
  const auto it = std::find_if(provider.models.begin(), provider.models.end(), [](const ConfiguredAiModel& m) { return m.enabled; });
  return it == provider.models.end() ? nullptr : &*it;
}

}  // namespace

std::optional<AiChatState> restoreSessionState(const AiChatState& current, const AiChatSession& session) {
  if (session.conversations.empty()) return std::nullopt;
  const std::vector<ChatConversation>& conversations = session.conversations;
  QString activeId = conversations.front().id;
  if (const auto& named = session.activeConversationId;
      named && std::any_of(conversations.begin(), conversations.end(), [&](const ChatConversation& c) { return c.id == *named; })) {
    activeId = *named;
  }
  return current.copyWith({.conversations = conversations,
                           .activeConversationId = activeId,
                           .mode = session.mode.value_or(current.mode),
                           .draft = session.draft.value_or(QString()),
                           .draftAttachments = session.draftAttachments,
                           .providerId = session.providerId.value_or(current.providerId),
                           .modelId = session.modelId.value_or(current.modelId),
                           .thinkingLevel = session.thinkingLevel.value_or(current.thinkingLevel),
                           .contextMode = session.contextMode.value_or(current.contextMode),
                           .permissionMode = session.permissionMode.value_or(current.permissionMode),
                           .attachmentMode = session.attachmentMode.value_or(current.attachmentMode),
                           .globalCapabilities = session.globalCapabilities.empty() ? current.globalCapabilities
                                                                                    : session.globalCapabilities,
                           .sending = false,
                           .elapsedSeconds = 0,
                           .taskRunStatus = AiTaskRunStatus::idle,
                           .clearComposerError = true});
}

AiChatState applyStoredSelections(const AiChatState& state, const AiChatStoredSelections& stored) {
  AiChatMode mode = state.mode;
  QString activeId = state.activeConversationId;
  const ChatConversation* storedActive = stored.activeConversation ? state.conversationById(*stored.activeConversation) : nullptr;
  if (stored.mode) {
    const AiChatMode wanted = chatEnumOr(stored.mode, state.mode);
    const auto first = std::find_if(state.conversations.begin(), state.conversations.end(),
                                    [&](const ChatConversation& c) { return c.mode == wanted; });
    if (first != state.conversations.end()) {
      mode = wanted;
      activeId = storedActive && storedActive->mode == wanted ? storedActive->id : first->id;
    }
  } else if (storedActive) {
    activeId = storedActive->id;
    mode = storedActive->mode;
  }

  QString providerId = state.providerId;
  QString modelId = state.modelId;
  const ConfiguredAiProvider* provider = state.activeProvider();
  if (stored.provider) {
    const auto it = std::find_if(state.providers.begin(), state.providers.end(), [&](const ConfiguredAiProvider& p) {
      return p.enabled && p.id == *stored.provider;
    });
    provider = it == state.providers.end() ? nullptr : &*it;
  }
  if (provider) {
    providerId = provider->id;
    const ConfiguredAiModel* model = stored.model ? provider->modelById(*stored.model) : nullptr;
    if (!model) model = provider->modelById(provider->defaultModelId);
    if (!model) model = firstEnabledModel(*provider);
    if (model) modelId = model->id;
  }

  return state.copyWith({.activeConversationId = activeId,
                         .mode = mode,
                         .providerId = providerId,
                         .modelId = modelId,
                         .thinkingLevel = chatEnumOr(stored.thinking, state.thinkingLevel),
                         .contextMode = chatEnumOr(stored.context, state.contextMode),
                         .permissionMode = chatEnumOr(stored.permission, state.permissionMode),
                         .attachmentMode = chatEnumOr(stored.attachmentMode, state.attachmentMode),
                         .clearComposerError = true});
}

}  // namespace app
