#pragma once

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

namespace app {

namespace detail {

template <class R>
struct OffThreadOutcome {
  std::exception_ptr error;
  // Behind a pointer: a future hands its result out as a copy, and a result can be large (the
  // stored conversations, with a reply of megabytes).
  std::conditional_t<std::is_void_v<R>, bool, std::shared_ptr<R>> value{};
};

template <class R>
QCoro::Task<R> awaitOutcome(QFuture<OffThreadOutcome<R>> future) {
  OffThreadOutcome<R> outcome = co_await future;
  if (outcome.error) std::rethrow_exception(outcome.error);
  if constexpr (!std::is_void_v<R>) co_return std::move(*outcome.value);
}

}  // namespace detail

// Runs blocking work on a pool thread and resumes the awaiting coroutine on its own thread with the
// result, or rethrows the work's exception there. Not itself a coroutine: GCC 12 destroys closure
// objects passed by value to a coroutine twice, so the work is handed to the pool before any frame
// exists.
template <class F>
QCoro::Task<std::invoke_result_t<F>> offThread(QThreadPool& pool, F work) {
  using R = std::invoke_result_t<F>;
  QFuture<detail::OffThreadOutcome<R>> future = QtConcurrent::run(&pool, [work = std::move(work)]() mutable {
    detail::OffThreadOutcome<R> o;
    try {
      if constexpr (std::is_void_v<R>) {
        work();
      } else {
        o.value = std::make_shared<R>(work());
      }
    } catch (...) {
      o.error = std::current_exception();
    }
    return o;
  });
  return detail::awaitOutcome<R>(std::move(future));
}

}  // namespace app
