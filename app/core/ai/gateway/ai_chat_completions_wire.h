#pragma once

#include <vector>

#include "app/core/ai/gateway/ai_gateway_types.h"
#include "app/core/ai/gateway/ai_wire_content.h"
#include "common/json.h"

namespace app::ai {

// The chat-completions request body; `attachments` parallels request.messages.
common::Json buildChatCompletionsBody(const AiGatewayRequest& request, const std::vector<AiMessageAttachments>& attachments,
                                      bool streaming);
// Throws AiGatewayFailure (emptyResponse) for a reply without a usable choice or text.
AiGatewayResponse parseChatCompletions(const common::Json& reply, std::int64_t elapsedMs);
// The tool calls of a "tool_calls" value; entries without id or name are dropped.
std::vector<AiAgentToolCall> chatToolCalls(const common::Json* value);

}  // namespace app::ai
