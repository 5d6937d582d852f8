#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "app/core/agent/tools/ai_agent_tool.h"

namespace app {

// What the system prompt depends on: the chat mode, the permission the tools run under and the
// capabilities picked in the capability dock (in the order they were picked).
struct AiSystemPromptInputs {
  bool workMode = false;
  AiAgentPermissionMode permission = AiAgentPermissionMode::smart;
  std::vector<AiAgentCapability> capabilities;
};

// The agent's working rules (work mode only).
QString aiWorkRules();
// The fixed prompt of the mode, with the permission rule in work mode and the capability appendix.
QString aiBaseSystemPrompt(const AiSystemPromptInputs& inputs);
// The base prompt, followed by the conversation's summary block when a non-blank summary is given.
QString aiSystemPrompt(const AiSystemPromptInputs& inputs, const std::optional<QString>& contextSummary);

}  // namespace app
