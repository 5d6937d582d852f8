#pragma once

#include <vector>

#include "app/core/agent/tools/ai_agent_tool_result.h"
#include "app/core/chat/store/ai_history_color.h"

namespace app {

// The colour cards a successful history.search result carries, one per record and colour.
std::vector<AiHistoryColor> historyColorsFromToolResult(const AiAgentToolResult& result);

// `existing` followed by `added`, one card per record and colour (a later card replaces an
// earlier one in its place).
std::vector<AiHistoryColor> mergedHistoryColors(const std::vector<AiHistoryColor>& existing,
                                                const std::vector<AiHistoryColor>& added);

}  // namespace app
