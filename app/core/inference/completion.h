#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include "common/async_event.h"

namespace app {

// A one-shot result that coroutines await. It settles at once (isOpen() turns false) but its
// waiters resume on a later turn of the event loop, so whoever settles it never re-enters
// the waiter's code while walking its own tables. Copies share the state.
template <class T>
class Completion {
 public:
  Completion() : state_(std::make_shared<State>()) {}

  bool isOpen() const { return !state_->value && !state_->error; }
  bool sameAs(const Completion& other) const { return state_ == other.state_; }

  bool complete(T value) const {
    if (!isOpen()) return false;
    state_->value.emplace(std::move(value));
    wakeLater();
    return true;
  }
  bool fail(std::exception_ptr error) const {
    if (!isOpen()) return false;
    state_->error = std::move(error);
    wakeLater();
    return true;
  }
  template <class E>
  bool fail(E error) const {
    return fail(std::make_exception_ptr(std::move(error)));
  }

  // The value, or the error rethrown.
  QCoro::Task<T> result() const {
    auto state = state_;
    co_await state->settled.wait();
    if (state->error) std::rethrow_exception(state->error);
    // QCoro moves out of a non-const lvalue given to co_return; every waiter needs its own copy.
    co_return std::as_const(*state->value);
  }

  // Waits until the completion settles or `limit` passes; true when it settled.
  QCoro::Task<bool> settledWithin(std::chrono::milliseconds limit) const {
    auto state = state_;
    if (state->settled.isSet()) co_return true;
    common::AsyncEvent wake;
    state->onSettled.push_back([wake] { wake.set(); });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [wake] { wake.set(); });
    timer.start(limit);
    co_await wake.wait();
    co_return state->value.has_value() || state->error != nullptr;
  }

 private:
  struct State {
    std::optional<T> value;
    std::exception_ptr error;
    common::AsyncEvent settled;
    std::vector<std::function<void()>> onSettled;
  };

  void wakeLater() const {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [state = state_] {
          state->settled.set();
          auto callbacks = std::move(state->onSettled);
          for (auto& callback : callbacks) callback();
        },
        Qt::QueuedConnection);
  }

  std::shared_ptr<State> state_;
};

}  // namespace app
