#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/message_name.h"
#include "app/core/foundation/values/desktop_window_kind.h"
#include "common/json.h"

namespace app {

// Sends one message to every tool window with a tab of `tab`, as from that kind: the main window's
// broadcast, handed to the wings whose messages it carries (they sit below the coordinator). A
// window that fails is logged as "[<tab kind>] <logLabel> broadcast failed: <error>" (`logLabel` a
// string literal, such as "status") and the others still get it.
using MessageBroadcast =
    std::function<QCoro::Task<void>(MessageName name, common::Json payload, DesktopWindowKind tab, const char* logLabel)>;

}  // namespace app
