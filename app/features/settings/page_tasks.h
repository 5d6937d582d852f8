#pragma once

#include <QString>

#include <exception>

#include <qcoro/qcorotask.h>

namespace app {

// The text a notice shows for a failure: the validation text for a folder check, the message
// of anything else.
QString failureText(const std::exception_ptr& error);

// Runs a setter whose outcome the page does not look at; a failure ends here instead of
// escaping the detached coroutine.
template <class T>
QCoro::Task<void> runIgnoringFailure(QCoro::Task<T> task) {
  try {
    co_await std::move(task);
  } catch (...) {
  }
}

}  // namespace app
