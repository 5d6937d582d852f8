#include "app/core/tool_windows/dock_ocr_timing.h"

#include "app/core/storage/app_errors.h"

namespace app {

using common::Json;

Json DockOcrTimingResult::toJson() const {
  return {{"requestId", requestId.toStdString()},
          {"success", success},
          {"dockClickToResultRenderedMs", dockClickToResultRenderedMs},
          {"dockClickToServiceResultMs", dockTimingValue(dockClickToServiceResultMs)},
          {"serviceResultToRenderedFrameMs", dockTimingValue(serviceResultToRenderedFrameMs)},
          {"dockToOcrWindowReadyMs", dockTimingValue(dockToOcrWindowReadyMs)},
          {"screenshotHandoffMs", dockTimingValue(screenshotHandoffMs)},
          {"dockClickToWindowReadyMs", dockTimingValue(dockToOcrWindowReadyMs)},
          {"windowReadyToOcrStartMs", dockTimingValue(windowReadyToOcrStartMs)},
          {"ocrServiceMs", dockTimingValue(ocrServiceMs)},
          {"dockClickToRenderedMs", dockClickToRenderedMs}};
}

QString DockOcrTimingOwner::begin() {
  const QString id = QStringLiteral("dock-ocr-%1-%2").arg(clock_.wallMicros()).arg(counter_++);
  if (active_.count(id)) throw StateError(QStringLiteral("duplicate Dock OCR requestId: ") + id);
  active_.emplace(id, Entry{DockTimingStopwatch(clock_), {}, {}, {}, {}});
  return id;
}

DockOcrTimingOwner::Entry* DockOcrTimingOwner::entry(const QString& id) {
  const auto it = active_.find(id);
  return it == active_.end() ? nullptr : &it->second;
}

void DockOcrTimingOwner::markWindowReady(const QString& id) {
  if (Entry* e = entry(id)) e->stopwatch.mark(e->windowReady);
}

void DockOcrTimingOwner::markScreenshotHandoff(const QString& id) {
  if (Entry* e = entry(id)) e->stopwatch.mark(e->screenshotHandoff);
}

void DockOcrTimingOwner::markOcrStart(const QString& id) {
  if (Entry* e = entry(id)) e->stopwatch.mark(e->ocrStart);
}

void DockOcrTimingOwner::markServiceResult(const QString& id) {
  if (Entry* e = entry(id)) e->stopwatch.mark(e->serviceResult);
}

DockOcrTimingResult DockOcrTimingOwner::resultOf(const QString& id, const Entry& e, bool success) const {
  DockOcrTimingResult r;
  r.requestId = id;
  r.success = success;
  r.dockClickToResultRenderedMs = e.stopwatch.elapsedMs();
  r.dockClickToServiceResultMs = e.serviceResult;
  r.serviceResultToRenderedFrameMs = dockTimingSpan(e.serviceResult, r.dockClickToResultRenderedMs);
  r.dockToOcrWindowReadyMs = e.windowReady;
  r.screenshotHandoffMs = e.screenshotHandoff;
  r.windowReadyToOcrStartMs = dockTimingSpan(e.windowReady, e.ocrStart);
  r.ocrServiceMs = dockTimingSpan(e.ocrStart, e.serviceResult);
  r.dockClickToRenderedMs = e.stopwatch.elapsedMs();
  return r;
}

std::optional<DockOcrTimingResult> DockOcrTimingOwner::finishRendered(const QString& id, bool success) {
  const Entry* e = entry(id);
  if (!e) return std::nullopt;
  DockOcrTimingResult result = resultOf(id, *e, success);
  finished_.insert_or_assign(id, result);
  return result;
}

void DockOcrTimingOwner::markRecordWritten(const QString& id) { active_.erase(id); }

void DockOcrTimingOwner::cancel(const QString& id) {
  active_.erase(id);
  finished_.erase(id);
}

// A painted result is the measurement's outcome even while its entry still runs.
Json DockOcrTimingOwner::snapshot(const QString& id) const {
  if (const auto it = finished_.find(id); it != finished_.end()) return it->second.toJson();
  if (const auto it = active_.find(id); it != active_.end()) return resultOf(id, it->second, false).toJson();
  return Json::object();
}

std::optional<double> DockOcrTimingOwner::elapsedMsForRequest(const QString& id) const {
  if (const auto it = active_.find(id); it != active_.end()) return it->second.stopwatch.elapsedMs();
  if (const auto it = finished_.find(id); it != finished_.end()) return it->second.dockClickToResultRenderedMs;
  return std::nullopt;
}

}  // namespace app
