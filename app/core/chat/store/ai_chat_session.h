#pragma once

#include <QString>

#include <optional>

#include <vector>

#include "app/core/chat/store/ai_chat_state.h"

namespace app {

// What a chat tab brings when it moves to another tool-group window: conversations, selections,
// draft and attachments (no task progress, errors, providers or sending state). A value the
// session did not name, or named unknown, is none.
struct AiChatSession {
  std::vector<ChatConversation> conversations;
  std::optional<QString> activeConversationId;
  std::optional<AiChatMode> mode;
  std::optional<QString> draft;
  std::vector<ToolInput> draftAttachments;
  std::optional<QString> providerId;
  std::optional<QString> modelId;
  std::optional<ThinkingLevel> thinkingLevel;
  std::optional<ContextMode> contextMode;
  std::optional<PermissionMode> permissionMode;
  std::optional<AiAttachmentSendMode> attachmentMode;
  std::vector<AiAgentCapability> globalCapabilities;
};

// The state after a session arrives, built from `current`: none when the session holds no
// conversation (the state then stays). Values it does not name keep the current ones, and so do
// an active conversation it does not hold and an empty capability list. The restored
// conversations need no save (the store holds them); the caller cancels the running request and
// marks the session as restored.
std::optional<AiChatState> restoreSessionState(const AiChatState& current, const AiChatSession& session);

// The selections stored in the shared preferences, as read after a transfer (none: not stored).
struct AiChatStoredSelections {
  std::optional<QString> mode;
  std::optional<QString> activeConversation;
  std::optional<QString> provider;
  std::optional<QString> model;
  std::optional<QString> thinking;
  std::optional<QString> context;
  std::optional<QString> permission;
  std::optional<QString> attachmentMode;
};

// The state with the window's stored selections applied again after a transfer: mode and active
// conversation, an enabled provider and its model, and the four selections; composer error
// cleared. The caller drops the result when the user selected something meanwhile.
AiChatState applyStoredSelections(const AiChatState& state, const AiChatStoredSelections& stored);

}  // namespace app
