#pragma once
// A tool window's enveloped calls to the main window.

#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/message_line.h"
#include "app/core/foundation/messaging/message_name.h"
#include "app/core/foundation/values/desktop_window_kind.h"
#include "common/json.h"

namespace app {

// Calls `method` on the main window with the encoded envelope as its argument; the reply's value.
using EnvelopedCall = std::function<QCoro::Task<common::Json>(QString method, common::Json envelope)>;

// Sends `payload` as `method` in an envelope of `kind` with `requestId`.
QCoro::Task<common::Json> sendEnvelopedMessage(const EnvelopedCall& call, DesktopWindowKind kind, MessageName method,
                                               common::Json payload, QString requestId);

// The typed line over `call`, as `kind`.
MessageLine envelopedLine(EnvelopedCall call, DesktopWindowKind kind);

}  // namespace app
