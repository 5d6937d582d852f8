#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/values/desktop_window_kind.h"

namespace app {

class MessageRegistry;

// "colorPicker.globalRequested": starts a global colour pick for the sender's window kind and
// answers {"accepted": true}; reserved, it starts nothing and answers {"accepted": false, "reason"}.
void reserveGlobalColorPickMessage(MessageRegistry& registry);
void registerGlobalColorPickMessage(MessageRegistry& registry, std::function<QCoro::Task<void>(DesktopWindowKind)> start);

}  // namespace app
