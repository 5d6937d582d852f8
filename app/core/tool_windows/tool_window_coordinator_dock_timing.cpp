// The coordinator's side of the dock timing: begun by the capture overlay, marked by `show`.
#include "app/core/tool_windows/tool_window_coordinator.h"

namespace app {

using common::Json;

namespace {

std::optional<QString> textAt(const Json& payload, const char* key) {
  if (!payload.is_object()) return std::nullopt;
  const auto it = payload.find(key);
  if (it == payload.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> translationIdOf(const Json& payload) {
  if (auto id = textAt(payload, "translationRequestId")) return id;
  return textAt(payload, "parentRequestId");
}

}  // namespace

QString ToolWindowCoordinator::beginDockOcrRequest() {
  const QString id = dockOcr_.begin();
  recordTranslationEvent(id, QStringLiteral("dock_clicked"), {{"attemptId", (id + QStringLiteral(":ocr")).toStdString()}});
  return id;
}

QString ToolWindowCoordinator::beginDockTranslationRequest(std::optional<QString> requestId, bool inheritOcrClock) {
  double offset = 0;
  if (inheritOcrClock && requestId) offset = dockOcr_.elapsedMsForRequest(*requestId).value_or(0);
  const QString id = dockTranslation_.begin(requestId, offset);
  dockTranslation_.markTranslationTrigger(id);
  return id;
}

Json ToolWindowCoordinator::translationRenderedEvidence(const QString& id, const DockTranslationTimingResult& result) const {
  Json evidence = result.toJson();
  const Json ocr = dockOcr_.snapshot(id);
  if (ocr.empty()) return evidence;
  evidence["dockClickToOcrServiceResultMs"] = ocr["dockClickToServiceResultMs"];
  evidence["dockClickToOcrRenderedMs"] = ocr["dockClickToResultRenderedMs"];
  evidence["dockClickToWindowReadyMs"] = ocr["dockClickToWindowReadyMs"];
  evidence["windowReadyToOcrStartMs"] = ocr["windowReadyToOcrStartMs"];
  evidence["ocrServiceMs"] = ocr["ocrServiceMs"];
  return evidence;
}

void ToolWindowCoordinator::markDockWindowReady(DesktopWindowKind kind, const Json& payload) {
  if (kind == DesktopWindowKind::ocr) {
    if (const auto id = textAt(payload, "dockRequestId")) dockOcr_.markWindowReady(*id);
  } else if (kind == DesktopWindowKind::translation) {
    if (const auto id = translationIdOf(payload)) dockTranslation_.markWindowReady(*id);
  }
}

void ToolWindowCoordinator::markDockScreenshotHandoff(DesktopWindowKind kind, const Json& payload) {
  if (kind == DesktopWindowKind::ocr) {
    if (const auto id = textAt(payload, "dockRequestId")) dockOcr_.markScreenshotHandoff(*id);
  } else if (kind == DesktopWindowKind::translation) {
    if (const auto id = translationIdOf(payload)) dockTranslation_.markScreenshotHandoff(*id);
  }
}

}  // namespace app
