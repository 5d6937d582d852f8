#pragma once

// The agent's own messages, each declared once: name, request, reply and codec.
#include "app/core/agent/agent_message_names.h"
#include "app/core/agent/visual/ai_agent_cancel_message.h"
#include "app/core/foundation/messaging/message.h"

namespace app {

inline constexpr Message<AgentCancelRequest, AgentCancelReply> kAgentTaskCancel{
    kAgentTaskCancelRequested,
    {&decodeAgentCancelRequest, &encodeAgentCancelRequest},
    {&decodeAgentCancelReply, &encodeAgentCancelReply}};

}  // namespace app
