#pragma once

#include <vector>

#include "app/core/chat/store/ai_chat_session.h"
#include "common/clock.h"
#include "common/json.h"

namespace app {

// The map a chat tab travels in when it moves to another tool-group window, written from the
// tab's state.
common::Json exportSession(const AiChatState& state);

// A session map read once. A value that is not a map reads as a session without conversations.
// A "conversations" or "draftAttachments" that is not a list, or a conversation with a field of
// the wrong kind, throws common::JsonTypeError; an unreadable attachment is dropped.
AiChatSession sessionFromJson(const common::Json& session, const common::Clock& clock = common::systemClock());

// The capabilities a stored value names: a text is first decoded as JSON; a list gives the
// capabilities whose names equal its text elements, in order of first appearance; elements that
// are not text or name no capability are skipped. Anything else gives none.
std::vector<AiAgentCapability> capabilitiesFromJson(const common::Json& value);
common::Json capabilitiesToJson(const std::vector<AiAgentCapability>& capabilities);

}  // namespace app
