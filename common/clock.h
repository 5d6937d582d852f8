#pragma once

#include <QtGlobal>

namespace common {

// Time source. Code that measures or waits takes a Clock& so tests can drive it.
class Clock {
 public:
  virtual ~Clock() = default;
  // Microseconds since the Unix epoch.
  virtual qint64 wallMicros() const = 0;
  // Microseconds from an arbitrary fixed origin; never goes back.
  virtual qint64 monotonicMicros() const = 0;

  qint64 wallMillis() const { return wallMicros() / 1000; }
  qint64 monotonicMillis() const { return monotonicMicros() / 1000; }
};

// The real clocks of the machine.
Clock& systemClock();

// A clock that moves only when told to. Starts at the given times.
class ManualClock : public Clock {
 public:
  explicit ManualClock(qint64 wallMicros = 1'700'000'000'000'000, qint64 monotonicMicros = 0);
  qint64 wallMicros() const override;
  qint64 monotonicMicros() const override;

  // Moves both clocks forward by micros (negative values are ignored for the monotonic clock).
  void advance(qint64 micros);
  // Sets the wall clock only (the monotonic clock is unaffected, as with a real clock change).
  void setWallMicros(qint64 micros);

 private:
  qint64 wall_;
  qint64 monotonic_;
};

}  // namespace common
