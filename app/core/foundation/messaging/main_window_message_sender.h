#pragma once

#include <functional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/message_name.h"
#include "app/core/foundation/values/desktop_window_kind.h"
#include "common/json.h"

namespace app {

// A tool window's line to the main window: sends one inter-window message with this window kind, method,
// request id and payload (the tool-window layer wraps it in its envelope and calls the main window's
// engine) and gives back the reply. A failure arrives as a ChannelError with the main window's
// upper-snake code.
using MainWindowMessageSender =
    std::function<QCoro::Task<common::Json>(QString kind, MessageName method, QString requestId, common::Json payload)>;

// One enveloped call from a tool window to the main window, addressed as the given window kind: the
// reply's value, or a throw.
using MainWindowInvoke =
    std::function<QCoro::Task<common::Json>(DesktopWindowKind kind, MessageName method, common::Json payload)>;

}  // namespace app
