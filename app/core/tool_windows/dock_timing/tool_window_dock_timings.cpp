#include "app/core/tool_windows/dock_timing/tool_window_dock_timings.h"

namespace app {

QString ToolWindowDockTimings::beginOcr() {
  const QString id = ocr_.begin();
  if (ocrBegun_) ocrBegun_(id);
  return id;
}

QString ToolWindowDockTimings::beginTranslation(std::optional<QString> requestId, bool inheritOcrClock) {
  double offset = 0;
  if (inheritOcrClock && requestId) offset = ocr_.elapsedMsForRequest(*requestId).value_or(0);
  const QString id = translation_.begin(requestId, offset);
  translation_.markTranslationTrigger(id);
  return id;
}

void ToolWindowDockTimings::markWindowReady(DesktopWindowKind kind, const DockTransferIds& ids) {
  if (kind == DesktopWindowKind::ocr) {
    if (ids.ocrRequestId) ocr_.markWindowReady(*ids.ocrRequestId);
  } else if (kind == DesktopWindowKind::translation) {
    if (ids.translationRequestId) translation_.markWindowReady(*ids.translationRequestId);
  }
}

void ToolWindowDockTimings::markScreenshotHandoff(DesktopWindowKind kind, const DockTransferIds& ids) {
  if (kind == DesktopWindowKind::ocr) {
    if (ids.ocrRequestId) ocr_.markScreenshotHandoff(*ids.ocrRequestId);
  } else if (kind == DesktopWindowKind::translation) {
    if (ids.translationRequestId) translation_.markScreenshotHandoff(*ids.translationRequestId);
  }
}

}  // namespace app
