#pragma once

#include <QElapsedTimer>
#include <QString>

#include <map>
#include <optional>

#include "common/clock.h"

namespace app {

// The running measurements of OCR opened from the capture dock, by request id: each counts from
// the dock click. The stage marks join as the tool windows report them.
class DockOcrTimingOwner {
 public:
  explicit DockOcrTimingOwner(const common::Clock& clock = common::systemClock()) : clock_(clock) {}

  // "dock-ocr-<µs>-<counter>"; throws StateError when that id is already running.
  QString begin();
  void cancel(const QString& requestId);
  bool isActive(const QString& requestId) const { return active_.count(requestId) > 0; }
  // Milliseconds since the dock click of a running measurement, else none.
  std::optional<double> elapsedMsForRequest(const QString& requestId) const;

 private:
  const common::Clock& clock_;
  std::map<QString, QElapsedTimer> active_;
  int counter_ = 0;
};

}  // namespace app
