#include "platform/engine/method_result_awaiter.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

namespace platform {

struct MethodResultAwaiter::State {
  std::coroutine_handle<> waiting;
  std::optional<MethodResult> result;
  bool starting = false;  // inside the call: await_suspend picks the result up itself

  void deliver(MethodResult value) {
    result = std::move(value);
    if (starting) return;
    if (auto handle = std::exchange(waiting, {})) handle.resume();
  }
};

// Held by every copy of the reply callback: delivers the first result, or `unanswered` once the
// last copy goes without one.
class MethodResultAwaiter::Reply {
 public:
  Reply(std::shared_ptr<State> state, MethodResult unanswered)
      : state_(std::move(state)), unanswered_(std::move(unanswered)) {}
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;

  ~Reply() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!unanswered_ || !state_->waiting || !app) return;
    // Not from here: the callback often goes inside the teardown of what sent the call.
    QMetaObject::invokeMethod(
        app, [state = state_, result = std::move(*unanswered_)] { state->deliver(result); }, Qt::QueuedConnection);
  }

  void deliver(MethodResult result) {
    if (!unanswered_) return;
    unanswered_.reset();
    state_->deliver(std::move(result));
  }

 private:
  std::shared_ptr<State> state_;
  std::optional<MethodResult> unanswered_;  // empty once delivered
};

MethodResultAwaiter::MethodResultAwaiter(Start start, MethodResult unanswered)
    : start_(std::move(start)), unanswered_(std::move(unanswered)), state_(std::make_shared<State>()) {}

MethodResultAwaiter::~MethodResultAwaiter() {
  if (state_) state_->waiting = {};
}

bool MethodResultAwaiter::await_suspend(std::coroutine_handle<> waiting) {
  state_->waiting = waiting;
  state_->starting = true;
  {
    auto reply = std::make_shared<Reply>(state_, std::move(*unanswered_));
    start_([reply](MethodResult result) { reply->deliver(std::move(result)); });
  }
  state_->starting = false;
  if (!state_->result) return true;
  state_->waiting = {};
  return false;
}

MethodResult MethodResultAwaiter::await_resume() { return std::move(*state_->result); }

}  // namespace platform
