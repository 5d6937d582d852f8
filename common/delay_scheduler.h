#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "common/clock.h"

namespace common {

// Runs callbacks once after a delay, on the thread's event loop. Views that hide themselves after
// a time take one so tests can move time instead of sleeping.
class DelayScheduler {
 public:
  using Id = std::uint64_t;
  virtual ~DelayScheduler() = default;
  // Returns an id that cancel() takes; ids are never 0.
  virtual Id schedule(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
  virtual void cancel(Id id) = 0;
};

// The real one, on single-shot QTimers of the calling thread.
class TimerDelayScheduler : public DelayScheduler {
 public:
  TimerDelayScheduler();
  ~TimerDelayScheduler() override;
  Id schedule(std::chrono::milliseconds delay, std::function<void()> callback) override;
  void cancel(Id id) override;

 private:
  std::unique_ptr<QObject> owner_;  // parent of the pending timers
  std::map<Id, QObject*> timers_;
  Id next_ = 1;
};

// A scheduler that runs its callbacks only when advance() moves its clock past their time.
class ManualDelayScheduler : public DelayScheduler {
 public:
  explicit ManualDelayScheduler(ManualClock& clock) : clock_(clock) {}
  Id schedule(std::chrono::milliseconds delay, std::function<void()> callback) override;
  void cancel(Id id) override;
  // Moves the clock and runs every callback that falls due, in time order.
  void advance(std::chrono::milliseconds by);
  std::size_t pending() const { return entries_.size(); }

 private:
  struct Entry {
    qint64 dueMicros;
    std::function<void()> callback;
  };
  ManualClock& clock_;
  std::map<Id, Entry> entries_;
  Id next_ = 1;
};

}  // namespace common
