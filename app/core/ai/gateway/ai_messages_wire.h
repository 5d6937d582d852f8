#pragma once

#include <vector>

#include "app/core/ai/gateway/ai_gateway_types.h"
#include "app/core/ai/gateway/ai_wire_content.h"
#include "common/json.h"

namespace app::ai {

// The messages request body; `attachments` parallels request.messages.
common::Json buildMessagesBody(const AiGatewayRequest& request, const std::vector<AiMessageAttachments>& attachments);
// Throws AiGatewayFailure (emptyResponse) for a reply with neither text nor tool calls.
AiGatewayResponse parseMessages(const common::Json& reply, std::int64_t elapsedMs);
// MiniMax's messages endpoint serves only its M2 models and no images; throws AiGatewayFailure.
void checkMiniMaxMessagesRequest(const AiGatewayRequest& request);

}  // namespace app::ai
