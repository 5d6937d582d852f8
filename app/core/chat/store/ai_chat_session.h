#pragma once

#include <QString>

#include <optional>

#include "app/core/chat/store/ai_chat_state.h"
#include "common/clock.h"
#include "common/json.h"

namespace app {

// The map a chat tab travels in when it moves to another tool-group window: conversations,
// selections, draft and attachments (no task progress, errors, providers or sending state).
common::Json exportSession(const AiChatState& state);

// The state after a session arrives, built from `current`: none when the session holds no
// readable conversation (the state then stays). Unknown names keep the current values. A
// "conversations" or "draftAttachments" that is not a list, or a conversation with a field of the
// wrong kind, throws common::JsonTypeError. The restored conversations need no save (the store
// holds them); the caller cancels the running request and marks the session as restored.
std::optional<AiChatState> restoreSessionState(const AiChatState& current, const common::Json& session,
                                               const common::Clock& clock = common::systemClock());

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
