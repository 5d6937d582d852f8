#pragma once

#include <QElapsedTimer>
#include <QString>

#include <map>
#include <optional>

#include "common/clock.h"

namespace app {

// The running measurements of OCR started from the capture dock, by request id: each counts from
// the dock click (main engine only).
class DockOcrTimingOwner {
 public:
  explicit DockOcrTimingOwner(const common::Clock& clock = common::systemClock()) : clock_(clock) {}

  // "dock-ocr-<microseconds>-<counter>"; throws StateError when that id is already running.
  QString begin();
  void cancel(const QString& id);
  // Milliseconds since the dock click of a running measurement, else none.
  std::optional<double> elapsedMsForRequest(const QString& id) const;

 private:
  const common::Clock& clock_;
  std::map<QString, QElapsedTimer> active_;
  std::uint64_t counter_ = 0;
};

}  // namespace app
