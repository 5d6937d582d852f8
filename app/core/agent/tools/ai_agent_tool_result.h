#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "app/core/foundation/values/tool_input.h"
#include "common/json.h"

namespace app {

// What one tool call produced.
struct AiAgentToolResult {
  QString callId;
  QString toolName;
  bool ok = false;
  std::optional<common::Json> data;  // an object when present
  std::vector<ToolInput> attachments;
  std::optional<QString> error;
  std::optional<QString> code;
  std::int64_t durationMs = 0;

  // The failure form: no data, no attachments, duration 0.
  static AiAgentToolResult failure(QString callId, QString toolName, QString code, QString error);

  // The tool message text for the model: compact JSON of "ok", "tool", "data", "code", "error",
  // "durationMs" (absent values left out).
  QString content() const;
};

}  // namespace app
