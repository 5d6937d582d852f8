#pragma once

#include <memory>

#include "app/core/agent/desktop/ai_agent_computer_service.h"
#include "app/core/agent/tools/ai_agent_tool_registry.h"

namespace app {

// The windows.* tools over the desktop service. windows.launch starts shells and interpreters only
// while the shell capability is on.
class AiAgentWindowsTools {
 public:
  AiAgentWindowsTools(std::shared_ptr<AiAgentComputerService> service, AiAgentCapabilityPreferences capabilities)
      : service_(std::move(service)), capabilities_(std::move(capabilities)) {}

  static std::vector<AiAgentToolDefinition> definitions();
  void registerOn(AiAgentToolRegistry& registry) const;

 private:
  std::shared_ptr<AiAgentComputerService> service_;
  AiAgentCapabilityPreferences capabilities_;
};

}  // namespace app
