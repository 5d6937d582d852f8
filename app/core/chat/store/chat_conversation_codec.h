#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "app/core/chat/store/chat_conversation.h"
#include "app/core/chat/store/chat_message.h"
#include "common/clock.h"
#include "common/json.h"

namespace app {

// The conversation and message maps that travel to the chat store and inside a session transfer.
// Every key is always written, in a fixed order; an absent value is null.
common::Json historyColorToJson(const AiHistoryColor& color);
common::Json historyColorsToJson(const std::vector<AiHistoryColor>& colors);
common::Json messageToJson(const ChatMessage& message);
common::Json conversationToJson(const ChatConversation& conversation);
common::Json conversationsToJson(const std::vector<ChatConversation>& conversations);

// Only a map with a non-empty text "recordId" and an integer "argb" in range; a title that is not
// text reads as "历史色卡".
std::optional<AiHistoryColor> historyColorFromJson(const common::Json& value);
// The readable colours of a list; anything else gives none.
std::vector<AiHistoryColor> historyColorsFromJson(const common::Json& value);

// The readable attachments of a list (none: no list); an attachment that cannot be read is dropped.
std::vector<ToolInput> attachmentsFromJson(const common::Json* list);

// Where a lenient read notes what it skipped, one line per item (id and cause).
using ChatReadProblems = QStringList;

// None when the value is not a map or "id", "role" or "content" is not text. A field of the wrong
// kind (a list, number or text field holding something else) throws common::JsonTypeError.
std::optional<ChatMessage> messageFromJson(const common::Json& value);

// None when the value is not a map or "id" or "title" is not text; unreadable messages are
// dropped. A missing or unparsable date becomes the time of reading. Without `problems` a field
// of the wrong kind throws common::JsonTypeError for the whole conversation; with it, a message
// with such a field is skipped and noted, and a conversation with one throws.
std::optional<ChatConversation> conversationFromJson(const common::Json& value,
                                                     const common::Clock& clock = common::systemClock(),
                                                     ChatReadProblems* problems = nullptr);

// A list of conversation maps: the readable ones in order, the first of each id only. Strict
// (without `problems`): a field of the wrong kind anywhere throws common::JsonTypeError. Lenient:
// each message or conversation that cannot be read is skipped and noted, the rest is kept.
std::vector<ChatConversation> conversationsFromJson(const common::Json& list,
                                                    const common::Clock& clock = common::systemClock(),
                                                    ChatReadProblems* problems = nullptr);

}  // namespace app
