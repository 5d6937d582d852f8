#pragma once

#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/values/desktop_window_kind.h"

namespace app {

class MessageRegistry;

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
// {"reason", "ocrRequestId"?, "translationRequestId"?}: cancels the running capture, then the OCR
// and the translation request named by a non-empty id, each followed by its window's return;
// answers {"cancelled": true}.
void registerAgentCancelMessage(MessageRegistry& registry, AgentCancelTargets targets);

}  // namespace app
