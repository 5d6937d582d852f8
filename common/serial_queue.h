#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <memory>

#include <QObject>
#include <qcoro/qcorotask.h>

namespace common {

// Runs QCoro tasks one at a time in the order they were added (a "chain"). A task that throws is
// reported to the failure handler and the next task runs anyway.
class SerialQueue : public QObject {
  Q_OBJECT
 public:
  using Job = std::function<QCoro::Task<void>()>;
  using FailureHandler = std::function<void(std::exception_ptr)>;

  explicit SerialQueue(QObject* parent = nullptr);
  ~SerialQueue() override;

  // Queues job; it starts once every earlier job has finished.
  void enqueue(Job job);

  // Queues job and completes (or rethrows its error) when it has run. The failure handler is not
  // called for a job whose error goes to its awaiter.
  QCoro::Task<void> run(Job job);

  // Called with the error of a failed job; by default the error is written to the debug log.
  void setFailureHandler(FailureHandler handler);

  bool isIdle() const;
  qsizetype pendingCount() const;

 signals:
  // Emitted when the last queued job has finished.
  void idle();

 private:
  void startNext();
  QCoro::Task<void> drive();

  std::deque<Job> jobs_;
  bool running_ = false;
  FailureHandler onFailure_;
  std::shared_ptr<bool> alive_;
};

}  // namespace common
