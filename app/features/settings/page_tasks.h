#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>

#include <qcoro/qcorotask.h>

namespace app {

// The text a notice shows for a failure: the validation text for a folder check, the message
// of anything else.
QString failureText(const std::exception_ptr& error);

// A setting the user changed did not take: logged with its cause and, while `where` is alive,
// shown as an error notice over it.
void reportSettingFailure(const QWidget* where, const std::exception_ptr& error);

// Logs a failure nobody needs to act on (`what` says what was being done) with its cause.
void logSettingFailure(const QString& what, const std::exception_ptr& error);

// Runs a setter whose outcome the page does not wait for; a failure ends here, reported as
// above, instead of escaping the detached coroutine. Without `where` it is only logged.
template <class T>
QCoro::Task<void> runReportingFailure(QWidget* where, QCoro::Task<T> task) {
  const QPointer<QWidget> page(where);
  std::exception_ptr failure;
  try {
    co_await std::move(task);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) reportSettingFailure(page.data(), failure);
}

}  // namespace app
