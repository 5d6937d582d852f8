#pragma once

#include <QString>

#include <optional>

#include "app/core/agent/tools/ai_agent_tool.h"
#include "app/core/agent/tools/ai_agent_tool_result.h"
#include "common/json.h"

namespace app {

// Lenient readers of a call's arguments, shared by every executor.
// Text: a non-blank text value, trimmed; anything else is missing.
std::optional<QString> stringArgument(const common::Json& arguments, const char* key);
// Integer: a number's integer part (toward zero), or a text that parses as an integer (sign,
// decimal digits, or hexadecimal after "0x"); anything else is missing.
std::optional<std::int64_t> intArgument(const common::Json& arguments, const char* key);
// Flag: on only for the JSON literal true.
bool flagArgument(const common::Json& arguments, const char* key);

// The failure of a call whose arguments are missing or malformed.
AiAgentToolResult invalidToolArguments(const AiAgentToolCall& call, QString message);

}  // namespace app
