#pragma once

#include <QString>

#include <optional>

#include "app/core/tool_windows/dock_timing/dock_stage_timer.h"
#include "common/clock.h"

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
};

// The running and finished measurements of OCR started from the capture dock (main engine only).
class DockOcrTimingOwner {
 public:
  explicit DockOcrTimingOwner(const common::Clock& clock = common::systemClock()) : timer_(clock) {}

  // "dock-ocr-<microseconds>-<counter>"; throws StateError when that id is already running.
  QString begin();
  void markWindowReady(const QString& id) { timer_.mark(id, windowReady); }
  void markScreenshotHandoff(const QString& id) { timer_.mark(id, screenshotHandoff); }
  void markOcrStart(const QString& id) { timer_.mark(id, ocrStart); }
  void markServiceResult(const QString& id) { timer_.mark(id, serviceResult); }
  // Stores and returns the result of a running entry, which keeps running; none for an unknown id.
  std::optional<DockOcrTimingResult> finishRendered(const QString& id, bool success);
  void markRecordWritten(const QString& id) { timer_.stop(id); }
  void cancel(const QString& id) { timer_.cancel(id); }
  // The stored result, else a running entry as a result made now (success false), else none.
  std::optional<DockOcrTimingResult> snapshot(const QString& id) const;
  std::optional<double> elapsedMsForRequest(const QString& id) const;

 private:
  enum Stage : std::size_t { windowReady, screenshotHandoff, ocrStart, serviceResult, stageCount };
  using Timer = DockStageTimer<DockOcrTimingResult, stageCount>;
  static DockOcrTimingResult resultOf(const QString& id, const Timer::Running& running, bool success);

  Timer timer_;
};

}  // namespace app
