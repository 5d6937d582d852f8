#include "app/core/tool_windows/dock_timing/dock_ocr_timing.h"

#include "app/core/foundation/storage/app_errors.h"

namespace app {

QString DockOcrTimingOwner::begin() {
  const QString id = timer_.nextId("dock-ocr");
  if (!timer_.start(id)) throw StateError(QStringLiteral("duplicate Dock OCR requestId: ") + id);
  return id;
}

DockOcrTimingResult DockOcrTimingOwner::resultOf(const QString& id, const Timer::Running& running, bool success) {
  const auto& stage = running.stages;
  DockOcrTimingResult r;
  r.requestId = id;
  r.success = success;
  r.dockClickToResultRenderedMs = running.stopwatch.elapsedMs();
  r.dockClickToServiceResultMs = stage[serviceResult];
  r.serviceResultToRenderedFrameMs = dockTimingSpan(stage[serviceResult], r.dockClickToResultRenderedMs);
  r.dockToOcrWindowReadyMs = stage[windowReady];
  r.screenshotHandoffMs = stage[screenshotHandoff];
  r.windowReadyToOcrStartMs = dockTimingSpan(stage[windowReady], stage[ocrStart]);
  r.ocrServiceMs = dockTimingSpan(stage[ocrStart], stage[serviceResult]);
  r.dockClickToRenderedMs = running.stopwatch.elapsedMs();
  return r;
}

std::optional<DockOcrTimingResult> DockOcrTimingOwner::finishRendered(const QString& id, bool success) {
  const Timer::Running* running = timer_.running(id);
  if (!running) return std::nullopt;
  DockOcrTimingResult result = resultOf(id, *running, success);
  timer_.keep(id, result);
  return result;
}

// A painted result is the measurement's outcome even while its entry still runs.
std::optional<DockOcrTimingResult> DockOcrTimingOwner::snapshot(const QString& id) const {
  if (const DockOcrTimingResult* finished = timer_.finished(id)) return *finished;
  if (const Timer::Running* running = timer_.running(id)) return resultOf(id, *running, false);
  return std::nullopt;
}

std::optional<double> DockOcrTimingOwner::elapsedMsForRequest(const QString& id) const {
  if (const Timer::Running* running = timer_.running(id)) return running->stopwatch.elapsedMs();
  if (const DockOcrTimingResult* finished = timer_.finished(id)) return finished->dockClickToResultRenderedMs;
  return std::nullopt;
}

}  // namespace app
