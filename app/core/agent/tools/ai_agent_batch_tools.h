#pragma once

#include <memory>

#include "app/core/agent/tools/ai_agent_batch_service.h"
#include "app/core/agent/tools/ai_agent_tool_registry.h"

namespace app {

// batch.process over the batch service.
class AiAgentBatchTools {
 public:
  explicit AiAgentBatchTools(std::shared_ptr<AiAgentBatchService> service) : service_(std::move(service)) {}

  static AiAgentToolDefinition definition();
  void registerOn(AiAgentToolRegistry& registry) const;

 private:
  std::shared_ptr<AiAgentBatchService> service_;
};

}  // namespace app
