#pragma once

#include <memory>

#include "app/core/agent/browser/ai_agent_browser_service.h"
#include "app/core/agent/tools/ai_agent_tool_registry.h"

namespace app {

// The browser.* tools over one chat window's automated browser.
class AiAgentBrowserTools {
 public:
  explicit AiAgentBrowserTools(std::shared_ptr<AiAgentBrowserService> service) : service_(std::move(service)) {}

  static std::vector<AiAgentToolDefinition> definitions();
  void registerOn(AiAgentToolRegistry& registry) const;

 private:
  std::shared_ptr<AiAgentBrowserService> service_;
};

}  // namespace app
