#pragma once

#include <QString>

#include <optional>

#include "app/core/ai/gateway/ai_tool_wire.h"

namespace app {

enum class AiAgentToolRisk { readOnly, localWrite, externalAction };
enum class AiAgentCapabilityGroup { fileOperations, contentProcessing, browserAutomation, computerOperation, scriptOperation };
enum class AiAgentPermissionMode { ask, smart, full };
enum class AiAgentToolProgressStatus { pending, active, complete, failed };
enum class AiAgentCapability {
  files, screenshot, ocr, translation, annotation, color, history, batch, documents, browser, windows, shell
};

// The stored name of a capability (the key of its switch) and its fixed Chinese label.
QString aiAgentCapabilityName(AiAgentCapability capability);
QString aiAgentCapabilityLabel(AiAgentCapability capability);
std::optional<AiAgentCapability> aiAgentCapabilityFromName(const QString& name);

// One tool as offered to the model, with what the registry decides by.
struct AiAgentToolDefinition : AiToolWireDefinition {
  AiAgentToolRisk risk = AiAgentToolRisk::readOnly;
  AiAgentCapability capability = AiAgentCapability::files;
};

}  // namespace app
