#pragma once
// Internal helpers of the coordinator's source files.

#include <QString>

#include <exception>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/tool_windows/tool_window_coordinator.h"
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
    co_return pending->value;
  }
};

// The value of a call's reply; an error reply throws ChannelError with its code, message and
// details, a method the window does not know throws the missing-handler error.
common::Json replyValue(const platform::MethodResult& result, const QString& window, const QString& method);

// Answers one incoming call with the outcome of `answer`: the value, the ChannelError's code, or
// for any other failure an error carrying its text. Never lets an exception reach the loop.
void answerCall(QCoro::Task<common::Json> answer, platform::MethodReply reply);

}  // namespace app
