#include "app/core/tool_windows/dock_translation_timing.h"

namespace app {

using common::Json;

Json DockTranslationTimingResult::toJson() const {
  return {{"requestId", requestId.toStdString()},
          {"success", success},
          {"dockOcrClickToTranslationRenderedMs", totalMs},
          {"dockClickToOcrServiceResultMs", dockTimingValue(dockClickToOcrServiceResultMs)},
          {"dockClickToOcrRenderedMs", dockTimingValue(dockClickToOcrRenderedMs)},
          {"ocrServiceResultToTranslationStartMs", dockTimingValue(ocrServiceResultToTranslationStartMs)},
          {"translationTriggerToRenderedMs", dockTimingValue(translationTriggerToRenderedMs)},
          {"translationResultToRenderedFrameMs", dockTimingValue(translationResultToRenderedFrameMs)},
          {"dockToTranslationWindowReadyMs", dockTimingValue(dockToTranslationWindowReadyMs)},
          {"screenshotHandoffMs", dockTimingValue(screenshotHandoffMs)},
          {"dockClickToWindowReadyMs", dockTimingValue(dockToTranslationWindowReadyMs)},
          {"windowReadyToOcrStartMs", nullptr},
          {"ocrServiceMs", nullptr},
          {"ocrResultToTranslationStartMs", dockTimingValue(ocrServiceResultToTranslationStartMs)},
          {"translationServiceMs", dockTimingValue(translationServiceMs)},
          {"dockClickToRenderedMs", totalMs}};
}

QString DockTranslationTimingOwner::begin(const std::optional<QString>& requestId, double offsetMs) {
  const QString id = requestId ? *requestId
                               : QStringLiteral("dock-translation-%1-%2").arg(clock_.wallMicros()).arg(counter_++);
  active_.try_emplace(id, Entry{DockTimingStopwatch(clock_, offsetMs), {}, {}, {}, {}, {}, {}, {}});
  return id;
}

void DockTranslationTimingOwner::mark(const QString& id, std::optional<double> Entry::*stage) {
  const auto it = active_.find(id);
  if (it != active_.end()) it->second.stopwatch.mark(it->second.*stage);
}

void DockTranslationTimingOwner::markTranslationTrigger(const QString& id) { mark(id, &Entry::translationTrigger); }
void DockTranslationTimingOwner::markWindowReady(const QString& id) { mark(id, &Entry::windowReady); }
void DockTranslationTimingOwner::markScreenshotHandoff(const QString& id) { mark(id, &Entry::screenshotHandoff); }
void DockTranslationTimingOwner::markOcrServiceResult(const QString& id) { mark(id, &Entry::ocrServiceResult); }
void DockTranslationTimingOwner::markOcrRendered(const QString& id) { mark(id, &Entry::ocrRendered); }
void DockTranslationTimingOwner::markTranslationStart(const QString& id) { mark(id, &Entry::translationStart); }
void DockTranslationTimingOwner::markTranslationServiceResult(const QString& id) { mark(id, &Entry::translationServiceResult); }

std::optional<DockTranslationTimingResult> DockTranslationTimingOwner::finishRendered(const QString& id, bool success) {
  const auto it = active_.find(id);
  if (it == active_.end()) return std::nullopt;
  const Entry& e = it->second;
  DockTranslationTimingResult r;
  r.requestId = id;
  r.success = success;
  r.totalMs = e.stopwatch.elapsedMs();
  r.dockClickToOcrServiceResultMs = e.ocrServiceResult;
  r.dockClickToOcrRenderedMs = e.ocrRendered;
  r.ocrServiceResultToTranslationStartMs = dockTimingSpan(e.ocrServiceResult, e.translationStart);
  r.translationTriggerToRenderedMs = dockTimingSpan(e.translationTrigger, r.totalMs);
  r.translationResultToRenderedFrameMs = dockTimingSpan(e.translationServiceResult, r.totalMs);
  r.dockToTranslationWindowReadyMs = e.windowReady;
  r.screenshotHandoffMs = e.screenshotHandoff;
  r.translationServiceMs = dockTimingSpan(e.translationStart, e.translationServiceResult);
  finished_.insert_or_assign(id, r);
  return r;
}

void DockTranslationTimingOwner::markRecordWritten(const QString& id) { active_.erase(id); }

void DockTranslationTimingOwner::cancel(const QString& id) {
  active_.erase(id);
  finished_.erase(id);
}

}  // namespace app
