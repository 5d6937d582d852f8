#pragma once
// Internal helpers of the coordinator's source files.

#include <QString>

#include <exception>
#include <memory>
#include <utility>

#include <qcoro/qcorotask.h>

#include "app/core/tool_windows/coordinator/tool_window_call_channel.h"
#include "app/core/tool_windows/coordinator/tool_window_coordinator.h"
#include "common/async_event.h"
#include "platform/engine/method_channel.h"

namespace app {

// A one-shot outcome shared by its waiters: a window id (or nothing) or a failure.
struct ToolWindowCoordinator::Pending {
  common::AsyncEvent done;
  std::exception_ptr failure;
  QString value;

  void succeed(QString result = {}) {
    if (done.isSet()) return;
    value = std::move(result);
    done.set();
  }
  void fail(std::exception_ptr error) {
    if (done.isSet()) return;
    failure = std::move(error);
    done.set();
  }
  static QCoro::Task<QString> wait(std::shared_ptr<Pending> pending) {
    co_await pending->done.wait();
    if (pending->failure) std::rethrow_exception(pending->failure);
    co_return std::as_const(pending->value);  // a plain lvalue would be moved out of the shared state
  }
};

}  // namespace app
