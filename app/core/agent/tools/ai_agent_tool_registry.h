#pragma once

#include <QString>

#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_capability_preferences.h"
#include "app/core/agent/tools/ai_agent_tool_execution.h"

namespace app {

// The tools of one chat window in registration order, with the capability and permission checks
// every call goes through.
class AiAgentToolRegistry {
 public:
  explicit AiAgentToolRegistry(AiAgentCapabilityPreferences capabilities);

  // A name registered again replaces the earlier registration in its earlier place.
  const AiAgentToolRegistration& registerTool(AiAgentToolDefinition definition,
                                              std::shared_ptr<AiAgentToolExecutor> executor);

  // Every definition, switched-off capabilities included (they are refused at run time).
  std::vector<AiAgentToolDefinition> definitions() const;
  // The same, as a provider request carries them.
  std::vector<AiToolWireDefinition> wireDefinitions() const;

  // Look-up, capability switch, permission, then the executor; a stop ends the call at once with
  // "cancelled". Every outcome is a result.
  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, AiAgentToolExecutionContext context);

  // The permission rule: full allows all, smart allows read-only tools, everything else asks.
  static QCoro::Task<bool> isAllowed(const AiAgentToolDefinition& definition, const AiAgentToolCall& call,
                                     const AiAgentToolExecutionContext& context);

 private:
  const AiAgentToolRegistration* find(const QString& name) const;

  AiAgentCapabilityPreferences capabilities_;
  std::vector<AiAgentToolRegistration> tools_;
};

}  // namespace app
