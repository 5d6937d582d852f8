#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace common::testing {

// Keeps every thread of the global pool busy until released, so that work queued there meanwhile
// runs only when the test lets it: a coroutine that waits for such work is sure to be suspended.
class HeldThreadPool {
 public:
  HeldThreadPool() {
    for (int i = 0; i < threads_; ++i) {
      // The gates are shared: a thread may still be leaving them when this hold has ended.
      QThreadPool::globalInstance()->start([gates = gates_] {
        gates->started.release();
        gates->released.acquire();
      });
    }
    gates_->started.acquire(threads_);
  }
  ~HeldThreadPool() { release(); }
  HeldThreadPool(const HeldThreadPool&) = delete;
  HeldThreadPool& operator=(const HeldThreadPool&) = delete;

  void release() {
    if (held_) gates_->released.release(threads_);
    held_ = false;
  }

 private:
  struct Gates {
    QSemaphore started;
    QSemaphore released;
  };
  const int threads_ = QThreadPool::globalInstance()->maxThreadCount();
  std::shared_ptr<Gates> gates_ = std::make_shared<Gates>();
  bool held_ = true;
};

}  // namespace common::testing
