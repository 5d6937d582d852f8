#pragma once

#include <QString>

#include <optional>

#include "common/json.h"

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

// The name a tool travels under: every character outside A-Z, a-z, 0-9, "_" and "-" becomes "_".
QString aiAgentToolWireName(const QString& name);

// One tool as offered to the model.
struct AiAgentToolDefinition {
  QString name;  // dotted, e.g. "file.read"
  QString description;
  common::Json parameters = common::Json::object();  // JSON Schema of the arguments
  AiAgentToolRisk risk = AiAgentToolRisk::readOnly;
  AiAgentCapability capability = AiAgentCapability::files;

  // The chat-completions tool shape, under the wire name.
  common::Json toJson() const;
};

// One call the model asked for.
struct AiAgentToolCall {
  QString id;
  QString name;
  common::Json arguments = common::Json::object();

  common::Json toJson() const;
  // Never fails: unreadable arguments give an empty object; id and name are read as text and trimmed.
  static AiAgentToolCall fromJson(const common::Json& value);

  bool operator==(const AiAgentToolCall&) const = default;
};

}  // namespace app
