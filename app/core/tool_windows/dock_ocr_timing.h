#pragma once

#include <QString>

#include <map>
#include <optional>

#include "app/core/tool_windows/dock_timing_stopwatch.h"
#include "common/clock.h"
#include "common/json.h"

namespace app {

// The stage times of one OCR started from the capture dock, made when its result was painted.
struct DockOcrTimingResult {
  QString requestId;
  bool success = false;
  double dockClickToResultRenderedMs = 0;
  std::optional<double> dockClickToServiceResultMs;
  std::optional<double> serviceResultToRenderedFrameMs;
  std::optional<double> dockToOcrWindowReadyMs;
  std::optional<double> screenshotHandoffMs;
  std::optional<double> windowReadyToOcrStartMs;
  std::optional<double> ocrServiceMs;
  double dockClickToRenderedMs = 0;

  // Keys in their fixed order; a missing time is null.
  common::Json toJson() const;
};

// The running and finished measurements of OCR started from the capture dock (main engine only).
class DockOcrTimingOwner {
 public:
  explicit DockOcrTimingOwner(const common::Clock& clock = common::systemClock()) : clock_(clock) {}

  // "dock-ocr-<microseconds>-<counter>"; throws StateError when that id is already running.
  QString begin();
  void markWindowReady(const QString& id);
  void markScreenshotHandoff(const QString& id);
  void markOcrStart(const QString& id);
  void markServiceResult(const QString& id);
  // Stores and returns the result of a running entry, which keeps running; none for an unknown id.
  std::optional<DockOcrTimingResult> finishRendered(const QString& id, bool success);
  void markRecordWritten(const QString& id);
  void cancel(const QString& id);
  // The stored result, else a running entry as a result made now (success false), else {}.
  common::Json snapshot(const QString& id) const;
  std::optional<double> elapsedMsForRequest(const QString& id) const;

 private:
  struct Entry {
    DockTimingStopwatch stopwatch;
    std::optional<double> windowReady, screenshotHandoff, ocrStart, serviceResult;
  };
  DockOcrTimingResult resultOf(const QString& id, const Entry& entry, bool success) const;
  Entry* entry(const QString& id);

  const common::Clock& clock_;
  std::map<QString, Entry> active_;
  std::map<QString, DockOcrTimingResult> finished_;
  std::uint64_t counter_ = 0;
};

}  // namespace app
