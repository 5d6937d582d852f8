#pragma once

#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_message.h"

namespace app {

// An enveloped call as the handlers of a window's registry see it. The envelope's version is
// for the receiver to check before it dispatches.
inline MessageContext messageContextOf(ToolWindowMessage message) {
  MessageContext call;
  call.kind = desktopWindowKindName(message.kind);
  call.requestId = std::move(message.requestId);
  call.method = std::move(message.method);
  call.payload = std::move(message.payload);
  return call;
}

}  // namespace app
