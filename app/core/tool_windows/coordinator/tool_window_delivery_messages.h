#pragma once
// What the main window hands to a tool window: a transfer to open, the theme, an agent's result for
// the AI chat. Their maps come from the main window's callers and travel whole (`wireMap`, what each
// encodes as); what the receiving window acts on is read from them once here.

#include <QString>

#include <optional>

#include "app/core/foundation/values/tool_input.h"
#include "common/json.h"

namespace app {

// "toolWindow.transfer": the map the target tool opens with, as its caller gave it: the transfer
// under "transfer" (or the map itself), beside it the caller's module payload and dock ids.
struct ToolWindowTransferDelivery {
  // The transfer, the caller's "modulePayload" entries over its own; none when it does not read as
  // one. A mistyped text in it throws common::JsonTypeError.
  std::optional<ToolTransfer> transfer;
  common::Json wireMap = common::Json::object();
};

// "toolWindow.themeChanged": the secondary theme's map, which each engine keeps as it came.
struct ToolWindowThemeChange {
  common::Json theme = common::Json::object();
};

// "agent.ocrResult" and "agent.translationResult": a tool window's answer to an agent's request,
// forwarded to the AI chat window, whose agent reads the whole map.
struct AgentToolWindowResult {
  std::optional<QString> agentRequestId;  // when "agentRequestId" is a non-empty text
  common::Json wireMap = common::Json::object();
};

// A delivery carrying `payload` whole (a transfer's map as the main window's caller gave it).
ToolWindowTransferDelivery toolWindowTransferDelivery(common::Json payload);
ToolWindowTransferDelivery decodeToolWindowTransferDelivery(const common::Json& payload);
common::Json encodeToolWindowTransferDelivery(const ToolWindowTransferDelivery& delivery);
ToolWindowThemeChange decodeToolWindowThemeChange(const common::Json& payload);
common::Json encodeToolWindowThemeChange(const ToolWindowThemeChange& change);
AgentToolWindowResult decodeAgentToolWindowResult(const common::Json& payload);
common::Json encodeAgentToolWindowResult(const AgentToolWindowResult& result);

}  // namespace app
