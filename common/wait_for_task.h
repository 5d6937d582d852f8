#pragma once

#include <exception>
#include <optional>
#include <type_traits>

#include <QEventLoop>
#include <qcoro/qcorotask.h>

namespace common {

namespace detail {

template <typename T>
QCoro::Task<void> settleInto(QCoro::Task<T> task, std::optional<std::conditional_t<std::is_void_v<T>, bool, T>>& value,
                             std::exception_ptr& error, QEventLoop& loop, bool& done) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      value.emplace(true);
    } else {
      value.emplace(co_await task);
    }
  } catch (...) {
    error = std::current_exception();
  }
  done = true;
  loop.quit();
}

}  // namespace detail

// Runs a nested event loop until task ends and returns its result or rethrows its error
// (QCoro::waitFor of this QCoro version hangs when the task throws). For tests and
// command-line tools only: never block the GUI thread with it.
template <typename T>
T waitForTask(QCoro::Task<T> task) {
  QEventLoop loop;
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  std::exception_ptr error;
  bool done = false;
  auto settle = detail::settleInto(std::move(task), value, error, loop, done);
  if (!done) loop.exec();
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) return std::move(*value);
}

}  // namespace common
