#pragma once

#include <exception>
#include <memory>
#include <optional>

#include "app/core/history/off_thread.h"
#include "common/async_event.h"

namespace app {

namespace detail {

// Plain coroutines with by-value parameters only (no capturing lambda coroutines: GCC 12 mishandles
// their captures, which common::SerialQueue::run relies on).
inline QCoro::Task<void> runAndSignal(QCoro::Task<void> task, common::AsyncEvent done,
                                      std::shared_ptr<std::exception_ptr> error) {
  try {
    co_await task;
  } catch (...) {
    *error = std::current_exception();
  }
  done.set();
}

inline QCoro::Task<void> awaitSignal(common::AsyncEvent done, std::shared_ptr<std::exception_ptr> error) {
  co_await done.wait();
  if (*error) std::rethrow_exception(*error);
}

template <class R>
QCoro::Task<void> storeResult(QCoro::Task<R> task, std::shared_ptr<std::optional<R>> sink) {
  sink->emplace(co_await task);
}

template <class R>
QCoro::Task<R> awaitQueued(QCoro::Task<void> queued, std::shared_ptr<std::optional<R>> sink) {
  co_await queued;
  co_return std::move(**sink);
}

// Queues a task factory behind everything queued before; the result completes (or rethrows) with it.
template <class Factory>
QCoro::Task<void> runQueued(common::SerialQueue& queue, Factory factory) {
  common::AsyncEvent done;
  auto error = std::make_shared<std::exception_ptr>();
  queue.enqueue([factory = std::move(factory), done, error]() mutable { return runAndSignal(factory(), done, error); });
  return awaitSignal(done, error);
}

}  // namespace detail

template <class F>
auto HistoryService::write(F work) -> QCoro::Task<std::invoke_result_t<F>> {
  using R = std::invoke_result_t<F>;
  QThreadPool* pool = &pool_;
  if constexpr (std::is_void_v<R>) {
    return detail::runQueued(writeQueue_, [pool, work = std::move(work)]() mutable {
      return offThread(*pool, std::move(work));
    });
  } else {
    auto sink = std::make_shared<std::optional<R>>();
    return detail::awaitQueued<R>(detail::runQueued(writeQueue_,
                                                    [pool, sink, work = std::move(work)]() mutable {
                                                      return detail::storeResult<R>(offThread(*pool, std::move(work)),
                                                                                    sink);
                                                    }),
                                  sink);
  }
}

}  // namespace app
