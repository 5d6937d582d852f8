#include "common/detached_task.h"

#include <exception>

#include "common/log.h"

namespace common {

namespace {

QCoro::Task<void> runLoggingFailure(QCoro::Task<void> task, std::string_view area, QString what) {
  try {
    co_await std::move(task);
  } catch (const std::exception& e) {
    debugLog(area, what + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace

// The returned task is dropped on purpose: QCoro keeps a started coroutine alive until it ends.
void runDetached(QCoro::Task<void> task, std::string_view area, QString what) {
  runLoggingFailure(std::move(task), area, std::move(what));
}

}  // namespace common
