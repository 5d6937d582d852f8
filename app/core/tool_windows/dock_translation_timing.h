#pragma once

#include <QElapsedTimer>
#include <QString>

#include <map>
#include <optional>

#include "common/clock.h"

namespace app {

// The running measurements of translation started from the capture dock, by request id. A
// translation may continue the clock of an OCR measurement: its readings then add that offset.
class DockTranslationTimingOwner {
 public:
  explicit DockTranslationTimingOwner(const common::Clock& clock = common::systemClock()) : clock_(clock) {}

  // The given id, else "dock-translation-<microseconds>-<counter>"; a running entry of that id
  // is kept as it is.
  QString begin(const std::optional<QString>& requestId, double offsetMs);
  void cancel(const QString& id);

 private:
  struct Entry {
    double offsetMs = 0;
    QElapsedTimer stopwatch;
  };
  const common::Clock& clock_;
  std::map<QString, Entry> active_;
  std::uint64_t counter_ = 0;
};

}  // namespace app
