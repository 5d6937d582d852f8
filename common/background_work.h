#pragma once

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace common {

// Runs blocking work (decoding, image encoding, file writes) on the thread pool, so the window's
// loop stays free, and hands its value or its exception back to the awaiting coroutine unchanged.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> runInBackground(Work work) {
  using Value = std::invoke_result_t<Work>;
  using Outcome = std::pair<std::optional<Value>, std::exception_ptr>;
  // Started outside the co_await expression: GCC 12 destroys a closure that is a temporary of one twice.
  QFuture<Outcome> future = QtConcurrent::run([work = std::move(work)]() mutable -> Outcome {
    try {
      return {std::optional<Value>(work()), nullptr};
    } catch (...) {
      return {std::nullopt, std::current_exception()};
    }
  });
  Outcome outcome = co_await future;
  if (outcome.second) std::rethrow_exception(outcome.second);
  co_return std::move(*outcome.first);
}

}  // namespace common
