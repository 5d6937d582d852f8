#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "app/core/chat/store/ai_chat_state.h"
#include "app/core/foundation/values/tool_input.h"
#include "common/clock.h"

namespace app {

// A conversation operation's new state and what the controller does with it besides showing it.
struct AiChatConversationChange {
  AiChatState state;
  std::optional<QString> markDirty;        // conversation to save (800 ms later)
  std::optional<QString> deletePersisted;  // conversation to delete from the store
  bool selectionChanged = false;           // selectionGeneration + 1
  bool writeMode = false;                  // "aiChat.mode" gets the new mode
  bool writeActiveConversation = false;    // "aiChat.activeConversation" gets the new active id
};

// The conversation rail. Operations on an unknown id give none (nothing changes).
AiChatConversationChange newConversation(const AiChatState& state, const common::Clock& clock = common::systemClock());
std::optional<AiChatConversationChange> selectConversation(const AiChatState& state, const QString& id);
std::optional<AiChatConversationChange> renameConversation(const AiChatState& state, const QString& id, const QString& title,
                                                           const common::Clock& clock = common::systemClock());
// Puts the given conversation in place of the one with its id, and marks it.
AiChatConversationChange replaceConversation(const AiChatState& state, const ChatConversation& conversation);
// The only conversation of its mode is emptied instead of removed (and saved, not deleted).
std::optional<AiChatConversationChange> deleteConversation(const AiChatState& state, const QString& id,
                                                           const common::Clock& clock = common::systemClock());

// The composer's draft and attachments (never persisted except in a session transfer).
AiChatState editDraft(const AiChatState& state, const QString& text);
AiChatState appendDraftText(const AiChatState& state, const QString& text);
AiChatState loadMessageIntoDraft(const AiChatState& state, const ChatMessage& message);
AiChatState addAttachment(const AiChatState& state, const ToolInput& input);
AiChatState replaceDraftAttachment(const AiChatState& state, const QString& assetId, const ToolInput& input);
AiChatState removeDraftAttachment(const AiChatState& state, const QString& assetId);
AiChatState reorderDraftAttachments(const AiChatState& state, int from, int to);
AiChatState dismissRequestFailure(const AiChatState& state);

// What an arriving transfer asks for: the path to recognise into the draft (an OCR capture), or
// the state with its text and input added. The capture intent has been taken by the caller.
struct AiChatTransferOutcome {
  AiChatState state;
  std::optional<QString> recognizePath;
};
AiChatTransferOutcome acceptTransfer(const AiChatState& state, std::optional<AiCaptureIntent> intent,
                                     const ToolTransfer& transfer);

}  // namespace app
