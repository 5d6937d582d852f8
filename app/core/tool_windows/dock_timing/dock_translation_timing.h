#pragma once

#include <QString>

#include <optional>

#include "app/core/tool_windows/dock_timing/dock_stage_timer.h"
#include "common/clock.h"

namespace app {

// The stage times of one translation started from the capture dock; "total" counts from the dock
// click, the inherited OCR time included.
struct DockTranslationTimingResult {
  QString requestId;
  bool success = false;
  double totalMs = 0;
  std::optional<double> dockClickToOcrServiceResultMs;
  std::optional<double> dockClickToOcrRenderedMs;
  std::optional<double> ocrServiceResultToTranslationStartMs;
  std::optional<double> translationTriggerToRenderedMs;
  std::optional<double> translationResultToRenderedFrameMs;
  std::optional<double> dockToTranslationWindowReadyMs;
  std::optional<double> screenshotHandoffMs;
  std::optional<double> translationServiceMs;
};

// The running and finished measurements of translation started from the capture dock.
class DockTranslationTimingOwner {
 public:
  explicit DockTranslationTimingOwner(const common::Clock& clock = common::systemClock()) : timer_(clock) {}

  // The given id, else "dock-translation-<microseconds>-<counter>"; a running entry of that id
  // is kept as it is.
  QString begin(const std::optional<QString>& requestId, double offsetMs);
  void markTranslationTrigger(const QString& id) { timer_.mark(id, translationTrigger); }
  void markWindowReady(const QString& id) { timer_.mark(id, windowReady); }
  void markScreenshotHandoff(const QString& id) { timer_.mark(id, screenshotHandoff); }
  void markOcrServiceResult(const QString& id) { timer_.mark(id, ocrServiceResult); }
  void markOcrRendered(const QString& id) { timer_.mark(id, ocrRendered); }
  void markTranslationStart(const QString& id) { timer_.mark(id, translationStart); }
  void markTranslationServiceResult(const QString& id) { timer_.mark(id, translationServiceResult); }
  std::optional<DockTranslationTimingResult> finishRendered(const QString& id, bool success);
  void markRecordWritten(const QString& id) { timer_.stop(id); }
  void cancel(const QString& id) { timer_.cancel(id); }

 private:
  enum Stage : std::size_t {
    translationTrigger,
    windowReady,
    screenshotHandoff,
    ocrServiceResult,
    ocrRendered,
    translationStart,
    translationServiceResult,
    stageCount
  };
  DockStageTimer<DockTranslationTimingResult, stageCount> timer_;
};

}  // namespace app
