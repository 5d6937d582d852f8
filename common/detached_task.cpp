#include "common/detached_task.h"

#include <exception>

#include "common/log.h"

namespace common {

namespace {

QCoro::Task<void> runLoggingFailure(QCoro::Task<void> task, std::string_view area, QString failurePrefix) {
  try {
    co_await std::move(task);
  } catch (const std::exception& e) {
    debugLog(area, failurePrefix + QString::fromUtf8(e.what()));
  }
}

}  // namespace

// The returned task is dropped on purpose: QCoro keeps a started coroutine alive until it ends.
void runDetachedLoggingAs(QCoro::Task<void> task, std::string_view area, QString failurePrefix) {
  runLoggingFailure(std::move(task), area, std::move(failurePrefix));
}

void runDetached(QCoro::Task<void> task, std::string_view area, QString what) {
  runDetachedLoggingAs(std::move(task), area, what + QStringLiteral(" failed: "));
}

}  // namespace common
