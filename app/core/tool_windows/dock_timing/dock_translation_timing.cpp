#include "app/core/tool_windows/dock_timing/dock_translation_timing.h"

namespace app {

QString DockTranslationTimingOwner::begin(const std::optional<QString>& requestId, double offsetMs) {
  const QString id = requestId ? *requestId : timer_.nextId("dock-translation");
  timer_.start(id, offsetMs);  // a running entry of that id is kept as it is
  return id;
}

std::optional<DockTranslationTimingResult> DockTranslationTimingOwner::finishRendered(const QString& id, bool success) {
  const auto* running = timer_.running(id);
  if (!running) return std::nullopt;
  const auto& stage = running->stages;
  DockTranslationTimingResult r;
  r.requestId = id;
  r.success = success;
  r.totalMs = running->stopwatch.elapsedMs();
  r.dockClickToOcrServiceResultMs = stage[ocrServiceResult];
  r.dockClickToOcrRenderedMs = stage[ocrRendered];
  r.ocrServiceResultToTranslationStartMs = dockTimingSpan(stage[ocrServiceResult], stage[translationStart]);
  r.translationTriggerToRenderedMs = dockTimingSpan(stage[translationTrigger], r.totalMs);
  r.translationResultToRenderedFrameMs = dockTimingSpan(stage[translationServiceResult], r.totalMs);
  r.dockToTranslationWindowReadyMs = stage[windowReady];
  r.screenshotHandoffMs = stage[screenshotHandoff];
  r.translationServiceMs = dockTimingSpan(stage[translationStart], stage[translationServiceResult]);
  timer_.keep(id, r);
  return r;
}

}  // namespace app
