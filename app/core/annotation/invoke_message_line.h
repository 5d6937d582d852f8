#pragma once

// A typed line over a MainWindowInvoke, until the messaging room has one of its own.
#include <utility>

#include "app/core/foundation/messaging/main_window_message_sender.h"
#include "app/core/foundation/messaging/message_line.h"

namespace app {

// Sends as `kind` through `invoke`, which makes each call's request id itself: the id given to
// MessageLine::send is not used.
inline MessageLine invokeLine(MainWindowInvoke invoke, DesktopWindowKind kind) {
  return MessageLine([invoke = std::move(invoke), kind](MessageName method, QString, common::Json payload) {
    return invoke(kind, method, std::move(payload));
  });
}

}  // namespace app
