#pragma once
// Template body of withTimeout; include common/timeout.h instead.

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

#include <QObject>
#include <QTimer>

#include "common/async_event.h"

namespace common {
namespace detail {

template <typename T>
struct TimeoutRace {
  using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
  std::optional<Value> value;
  std::exception_ptr error;
  bool finished = false;
  AsyncEvent event;
};

// Awaits the task on its own frame so the waiter can leave early on a time-out.
template <typename T>
QCoro::Task<void> forwardTaskResult(QCoro::Task<T> task, std::shared_ptr<TimeoutRace<T>> race) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      race->value.emplace(true);
    } else {
      race->value.emplace(co_await task);
    }
  } catch (...) {
    race->error = std::current_exception();
  }
  race->finished = true;
  race->event.set();
}

}  // namespace detail

template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit, const Clock& clock) {
  auto race = std::make_shared<detail::TimeoutRace<T>>();
  const qint64 startedMicros = clock.monotonicMicros();

  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, [race] { race->event.set(); });
  timer.start(limit);

  // The returned task is dropped on purpose: QCoro keeps a detached coroutine alive until it ends.
  detail::forwardTaskResult(std::move(task), race);

  co_await race->event.wait();
  timer.stop();
  if (!race->finished) {
    throw TimeoutError(limit, std::chrono::microseconds(clock.monotonicMicros() - startedMicros));
  }
  if (race->error) std::rethrow_exception(race->error);
  if constexpr (!std::is_void_v<T>) co_return std::move(*race->value);
}

}  // namespace common
