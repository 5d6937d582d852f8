#include "common/delay_scheduler.h"

#include <QTimer>

namespace common {

TimerDelayScheduler::TimerDelayScheduler() : owner_(std::make_unique<QObject>()) {}
TimerDelayScheduler::~TimerDelayScheduler() = default;

DelayScheduler::Id TimerDelayScheduler::schedule(std::chrono::milliseconds delay, std::function<void()> callback) {
  const Id id = next_++;
  auto* timer = new QTimer(owner_.get());
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, owner_.get(), [this, id, timer, callback = std::move(callback)] {
    timers_.erase(id);
    timer->deleteLater();
    callback();
  });
  timers_[id] = timer;
  timer->start(delay);
  return id;
}

void TimerDelayScheduler::cancel(Id id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->deleteLater();
  static_cast<QTimer*>(it->second)->stop();
  timers_.erase(it);
}

DelayScheduler::Id ManualDelayScheduler::schedule(std::chrono::milliseconds delay, std::function<void()> callback) {
  const Id id = next_++;
  entries_[id] = Entry{clock_.monotonicMicros() + qint64(delay.count()) * 1000, std::move(callback)};
  return id;
}

void ManualDelayScheduler::cancel(Id id) { entries_.erase(id); }

void ManualDelayScheduler::advance(std::chrono::milliseconds by) {
  const qint64 target = clock_.monotonicMicros() + qint64(by.count()) * 1000;
  for (;;) {
    // The earliest due entry; ids break ties so equal times run in scheduling order.
    auto due = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->second.dueMicros <= target && (due == entries_.end() || it->second.dueMicros < due->second.dueMicros))
        due = it;
    }
    if (due == entries_.end()) break;
    const qint64 when = due->second.dueMicros;
    if (when > clock_.monotonicMicros()) clock_.advance(when - clock_.monotonicMicros());
    auto callback = std::move(due->second.callback);
    entries_.erase(due);
    callback();
  }
  if (target > clock_.monotonicMicros()) clock_.advance(target - clock_.monotonicMicros());
}

}  // namespace common
