#pragma once

#include <optional>

#include "common/clock.h"

namespace app {

// Milliseconds (with fractions) since a dock click, read from the monotonic clock.
class DockTimingStopwatch {
 public:
  DockTimingStopwatch(const common::Clock& clock, double offsetMs = 0)
      : clock_(&clock), startedMicros_(clock.monotonicMicros()), offsetMs_(offsetMs) {}

  double elapsedMs() const { return offsetMs_ + static_cast<double>(clock_->monotonicMicros() - startedMicros_) / 1000.0; }
  // A stage mark keeps its first reading.
  void mark(std::optional<double>& stage) const {
    if (!stage) stage = elapsedMs();
  }

 private:
  const common::Clock* clock_;
  qint64 startedMicros_;
  double offsetMs_;
};

// later - earlier when both exist.
inline std::optional<double> dockTimingSpan(const std::optional<double>& earlier, const std::optional<double>& later) {
  if (!earlier || !later) return std::nullopt;
  return *later - *earlier;
}

}  // namespace app
