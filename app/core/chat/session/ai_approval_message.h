#pragma once

#include <QString>

#include "app/core/agent/tools/ai_agent_tool.h"
#include "common/json.h"

namespace app {

// The longest text value shown whole in an approval; longer ones are cut and their length named.
inline constexpr qsizetype kApprovalValueLimit = 600;

// The arguments of a tool call as the approval shows them: "{" entries "}", keys and text values
// JSON-quoted with every control, line break and invisible formatting character escaped, so a
// value can neither fake another argument nor a line of the message.
QString approvalArgumentsText(const common::Json& arguments);

// The approval's message: the tool's own name, its description and the arguments.
QString approvalMessage(const AiAgentToolCall& call, const AiAgentToolDefinition& definition);

}  // namespace app
