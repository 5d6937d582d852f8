#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

#include "platform/engine/method_call.h"

namespace platform {

// Lets a coroutine co_await a method call: `MethodResult r = co_await channel.call("m", args);`.
// Replies always arrive on a later loop turn, so the coroutine never resumes inside the call. A
// coroutine destroyed while it waits is not resumed when the reply comes. One whose reply can no
// longer come (every copy of the reply callback dropped uncalled, as when the calling engine goes)
// gets `unanswered` on a later turn of the loop instead of waiting for ever; once the loop has
// stopped for good (the program's end), nothing resumes it.
class MethodResultAwaiter {
 public:
  using Start = std::function<void(std::function<void(MethodResult)>)>;

  MethodResultAwaiter(Start start, MethodResult unanswered);
  ~MethodResultAwaiter();
  MethodResultAwaiter(MethodResultAwaiter&&) = default;
  MethodResultAwaiter& operator=(MethodResultAwaiter&&) = default;

  bool await_ready() const noexcept { return false; }
  // Does not suspend when the result came inside the call.
  bool await_suspend(std::coroutine_handle<> waiting);
  MethodResult await_resume();

 private:
  struct State;
  class Reply;

  Start start_;
  std::optional<MethodResult> unanswered_;
  std::shared_ptr<State> state_;
};

}  // namespace platform
