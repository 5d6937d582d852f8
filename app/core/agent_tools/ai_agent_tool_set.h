#pragma once

#include <QStringList>

#include <memory>

#include "app/core/agent_tools/ai_agent_tool_registry.h"

namespace app {

// What a chat window hands to its tool set.
struct AiAgentToolSetServices {
  // Folders the file tools work in without extra approval.
  QStringList workspaceRoots;
};

// The registry of one chat window, its tools in the order they are offered to the model.
std::unique_ptr<AiAgentToolRegistry> buildAiAgentToolRegistry(AiAgentCapabilityPreferences capabilities,
                                                              const AiAgentToolSetServices& services);

}  // namespace app
