#pragma once

#include <QString>

#include <vector>

#include "app/core/agent/tools/ai_agent_tool.h"

namespace app {

// What the chat tells the model, and suggests to the user, about one capability.
struct AiCapabilityPromptDefinition {
  AiAgentCapability capability;
  AiAgentCapabilityGroup group;
  QString title;
  QString prompt;
  QString example;
};

// The fixed prompt catalog, one definition per capability, in capability order.
namespace AiCapabilityPromptCatalog {
const std::vector<AiCapabilityPromptDefinition>& definitions();
const AiCapabilityPromptDefinition& definitionFor(AiAgentCapability capability);
// The picked definitions in catalog order; input order and duplicates do not matter.
std::vector<AiCapabilityPromptDefinition> ordered(const std::vector<AiAgentCapability>& capabilities);
QString buildPrompt(const std::vector<AiAgentCapability>& capabilities);
QString buildSystemPromptAppendix(const std::vector<AiAgentCapability>& capabilities);
QString buildExamplePrompt(const std::vector<AiAgentCapability>& capabilities);
}  // namespace AiCapabilityPromptCatalog

// Whether a user message asks what the assistant can do.
bool isAiCapabilityQuestion(const QString& text);

}  // namespace app
