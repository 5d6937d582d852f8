#include "common/clock.h"

#include <chrono>

namespace common {

namespace {

class SystemClock final : public Clock {
 public:
  qint64 wallMicros() const override {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  }
  qint64 monotonicMicros() const override {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
  }
};

}  // namespace

Clock& systemClock() {
  static SystemClock clock;
  return clock;
}

ManualClock::ManualClock(qint64 wallMicros, qint64 monotonicMicros)
    : wall_(wallMicros), monotonic_(monotonicMicros) {}

qint64 ManualClock::wallMicros() const { return wall_; }

qint64 ManualClock::monotonicMicros() const { return monotonic_; }

void ManualClock::advance(qint64 micros) {
  wall_ += micros;
  if (micros > 0) monotonic_ += micros;
}

void ManualClock::setWallMicros(qint64 micros) { wall_ = micros; }

}  // namespace common
