#pragma once

#include <vector>

#include "app/core/agent/tools/ai_agent_batch_service.h"
#include "common/json.h"

namespace app {

// batch.process's arguments and report.

struct AiAgentBatchArguments {
  std::vector<AiAgentBatchItem> items;
  std::vector<AiAgentBatchStep> steps;
  bool stopOnError = true;
};

// The arguments read, or an AiAgentToolFailure "invalidArguments" with the text the model is told:
// items and steps must be non-empty lists of maps, at most 50 items.
AiAgentBatchArguments decodeBatchArguments(const common::Json& arguments);

// {"ok", "code", "total", "completed", "failed", "items"}; each item with its texts trimmed and cut
// and its steps, each step its index and type over the entries of its answer.
common::Json encodeBatchReport(const AiAgentBatchReport& report);

}  // namespace app
