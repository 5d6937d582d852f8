#pragma once

#include <vector>

#include "app/core/agent/tools/ai_agent_tool.h"
#include "common/json.h"

namespace app {

// The capabilities a stored value names: a text is first decoded as JSON; a list gives the
// capabilities whose names equal its text elements, in order of first appearance; elements that
// are not text or name no capability are skipped. Anything else gives none.
std::vector<AiAgentCapability> capabilitiesFromJson(const common::Json& value);
common::Json capabilitiesToJson(const std::vector<AiAgentCapability>& capabilities);

}  // namespace app
