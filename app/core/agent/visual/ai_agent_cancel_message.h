#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/values/desktop_window_kind.h"
#include "common/json.h"

namespace app {

class MessageRegistry;

// "agent.taskCancelRequested": an agent's stop, with the OCR and translation requests it started.
struct AgentCancelRequest {
  std::optional<QString> reason;               // "user" from the agent's stop
  std::optional<QString> ocrRequestId;         // none when absent or empty
  std::optional<QString> translationRequestId; // none when absent or empty
};
struct AgentCancelReply {
  bool cancelled = true;
};

AgentCancelRequest decodeAgentCancelRequest(const common::Json& payload);
common::Json encodeAgentCancelRequest(const AgentCancelRequest& request);
AgentCancelReply decodeAgentCancelReply(const common::Json& reply);
common::Json encodeAgentCancelReply(const AgentCancelReply& reply);

// What an agent's "agent.taskCancelRequested" stops; an empty member is a service this main window
// does not have.
struct AgentCancelTargets {
  std::function<void()> cancelCapture;                          // leaves a running capture overlay or colour pick
  std::function<QCoro::Task<void>(QString)> cancelOcr;          // by request id
  std::function<QCoro::Task<void>(QString)> cancelTranslation;  // by request id
  // Brings the tool's window back after its request was cancelled.
  std::function<QCoro::Task<void>(DesktopWindowKind)> restoreWindow;
};

// "AGENT_CANCEL_UNAVAILABLE" until the main window's services register the message.
void reserveAgentCancelMessage(MessageRegistry& registry);
// Cancels the running capture, then the OCR and the translation request the message names, each
// followed by its window's return; answers {"cancelled": true}.
void registerAgentCancelMessage(MessageRegistry& registry, AgentCancelTargets targets);

}  // namespace app
