#include "common/serial_queue.h"

#include "common/async_event.h"
#include "common/exception_text.h"
#include "common/log.h"

namespace common {

namespace {

// A coroutine function rather than a capturing coroutine lambda: GCC 12 can destroy a
// lambda's captures twice when the lambda itself is the coroutine. Parameters are
// copied into the frame, which is safe.
QCoro::Task<void> runAndRecord(SerialQueue::Job job, AsyncEvent done, std::shared_ptr<std::exception_ptr> error) {
  try {
    co_await job();
  } catch (...) {
    *error = std::current_exception();
  }
  done.set();
}

}  // namespace

SerialQueue::SerialQueue(QObject* parent)
    : QObject(parent),
      onFailure_([](std::exception_ptr error) { debugLog("queue", QStringLiteral("task failed: ") + exceptionText(error)); }),
      alive_(std::make_shared<bool>(true)) {}

SerialQueue::~SerialQueue() { *alive_ = false; }

void SerialQueue::enqueue(Job job) {
  jobs_.push_back(std::move(job));
  startNext();
}

QCoro::Task<void> SerialQueue::run(Job job) {
  AsyncEvent done;
  auto error = std::make_shared<std::exception_ptr>();
  enqueue([job = std::move(job), done, error]() { return runAndRecord(job, done, error); });
  co_await done.wait();
  if (*error) std::rethrow_exception(*error);
}

void SerialQueue::setFailureHandler(FailureHandler handler) { onFailure_ = std::move(handler); }

bool SerialQueue::isIdle() const { return !running_ && jobs_.empty(); }

qsizetype SerialQueue::pendingCount() const { return static_cast<qsizetype>(jobs_.size()) + (running_ ? 1 : 0); }

void SerialQueue::startNext() {
  if (running_) return;
  running_ = true;
  drive();  // detached; it ends when the queue is empty
}

QCoro::Task<void> SerialQueue::drive() {
  const std::shared_ptr<bool> alive = alive_;
  while (!jobs_.empty()) {
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    std::exception_ptr error;
    try {
      co_await job();
    } catch (...) {
      error = std::current_exception();
    }
    if (!*alive) co_return;  // the queue went away while the job ran
    if (error && onFailure_) {
      try {
        onFailure_(error);
      } catch (...) {
        // A throwing handler must not stop the chain.
        debugLog("serial-queue", QStringLiteral("failure handler threw: ") + exceptionText(std::current_exception()));
      }
    }
  }
  running_ = false;
  emit idle();
}

}  // namespace common
