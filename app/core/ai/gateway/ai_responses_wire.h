#pragma once

#include <vector>

#include "app/core/ai/gateway/ai_gateway_types.h"
#include "app/core/ai/gateway/ai_wire_content.h"
#include "common/json.h"

namespace app::ai {

// The responses request body; `attachments` parallels request.messages.
common::Json buildResponsesBody(const AiGatewayRequest& request, const std::vector<AiMessageAttachments>& attachments);
// Throws AiGatewayFailure (emptyResponse) for a reply with neither text nor tool calls.
AiGatewayResponse parseResponses(const common::Json& reply, std::int64_t elapsedMs);

}  // namespace app::ai
