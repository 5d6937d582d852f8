#pragma once

#include <QString>

#include <map>
#include <optional>

#include "app/core/tool_windows/dock_timing_stopwatch.h"
#include "common/clock.h"
#include "common/json.h"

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

  // Keys in their fixed order; a missing time is null, the OCR stage keys always are.
  common::Json toJson() const;
};

// The running and finished measurements of translation started from the capture dock.
class DockTranslationTimingOwner {
 public:
  explicit DockTranslationTimingOwner(const common::Clock& clock = common::systemClock()) : clock_(clock) {}

  // The given id, else "dock-translation-<microseconds>-<counter>"; a running entry of that id
  // is kept as it is.
  QString begin(const std::optional<QString>& requestId, double offsetMs);
  void markTranslationTrigger(const QString& id);
  void markWindowReady(const QString& id);
  void markScreenshotHandoff(const QString& id);
  void markOcrServiceResult(const QString& id);
  void markOcrRendered(const QString& id);
  void markTranslationStart(const QString& id);
  void markTranslationServiceResult(const QString& id);
  std::optional<DockTranslationTimingResult> finishRendered(const QString& id, bool success);
  void markRecordWritten(const QString& id);
  void cancel(const QString& id);

 private:
  struct Entry {
    DockTimingStopwatch stopwatch;
    std::optional<double> translationTrigger, windowReady, screenshotHandoff, ocrServiceResult, ocrRendered,
        translationStart, translationServiceResult;
  };
  void mark(const QString& id, std::optional<double> Entry::*stage);

  const common::Clock& clock_;
  std::map<QString, Entry> active_;
  std::map<QString, DockTranslationTimingResult> finished_;
  std::uint64_t counter_ = 0;
};

}  // namespace app
