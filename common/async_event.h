#pragma once

#include <coroutine>
#include <memory>
#include <vector>

namespace common {

// A one-shot event a coroutine can co_await. Copies share the state. set() resumes every waiter
// on the calling thread; awaiting an event that is already set does not suspend.
class AsyncEvent {
 public:
  AsyncEvent() : state_(std::make_shared<State>()) {}

  void set() const {
    if (state_->set) return;
    state_->set = true;
    auto waiters = std::move(state_->waiters);
    state_->waiters.clear();
    for (auto waiter : waiters) waiter.resume();
  }
  bool isSet() const { return state_->set; }

  auto wait() const {
    struct Awaiter {
      std::shared_ptr<State> state;
      bool await_ready() const noexcept { return state->set; }
      void await_suspend(std::coroutine_handle<> waiter) { state->waiters.push_back(waiter); }
      void await_resume() const noexcept {}
    };
    return Awaiter{state_};
  }

 private:
  struct State {
    bool set = false;
    std::vector<std::coroutine_handle<>> waiters;
  };
  std::shared_ptr<State> state_;
};

}  // namespace common
