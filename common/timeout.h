#pragma once

#include <chrono>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "common/clock.h"

namespace common {

// The awaited task did not finish within its time limit.
class TimeoutError : public std::runtime_error {
 public:
  explicit TimeoutError(std::chrono::milliseconds limit,
                        std::chrono::microseconds waited = std::chrono::microseconds(0));
  std::chrono::milliseconds limit() const noexcept { return limit_; }
  std::chrono::microseconds waited() const noexcept { return waited_; }

 private:
  std::chrono::milliseconds limit_;
  std::chrono::microseconds waited_;
};

// Resolves with task's result, or throws TimeoutError when `limit` passes first. The limit is a
// real Qt timer (needs a running event loop); `clock` measures TimeoutError::waited(). The task keeps
// running after a time-out (QCoro tasks cannot be stopped from outside); its late result or error
// is dropped. Pair with a CancelToken to stop the work itself.
template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit,
                           const Clock& clock = systemClock());

}  // namespace common

#include "common/timeout_impl.h"
