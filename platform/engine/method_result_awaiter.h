#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/engine/method_call.h"

namespace platform {

// Lets a coroutine co_await a method call: `MethodResult r = co_await channel.call("m", args);`.
// Replies always arrive on a later loop turn, so the coroutine never resumes inside the call. A
// coroutine destroyed while it waits is not resumed when the reply comes.
class MethodResultAwaiter {
 public:
  using Start = std::function<void(std::function<void(MethodResult)>)>;

  explicit MethodResultAwaiter(Start start) : start_(std::move(start)), state_(std::make_shared<State>()) {}
  ~MethodResultAwaiter() {
    if (state_) state_->waiting = {};
  }
  MethodResultAwaiter(MethodResultAwaiter&&) = default;
  MethodResultAwaiter& operator=(MethodResultAwaiter&&) = default;

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) {
    state_->waiting = waiting;
    start_([state = state_](MethodResult result) {
      state->result = std::move(result);
      if (auto handle = std::exchange(state->waiting, {})) handle.resume();
    });
  }
  MethodResult await_resume() { return std::move(*state_->result); }

 private:
  struct State {
    std::coroutine_handle<> waiting;
    std::optional<MethodResult> result;
  };

  Start start_;
  std::shared_ptr<State> state_;
};

}  // namespace platform
