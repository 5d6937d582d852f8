#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "app/core/foundation/values/desktop_window_kind.h"
#include "app/core/tool_windows/dock_timing/dock_ocr_timing.h"
#include "app/core/tool_windows/dock_timing/dock_request_timings.h"
#include "app/core/tool_windows/dock_timing/dock_translation_timing.h"
#include "common/clock.h"

namespace app {

// The dock requests a transfer to a tool window serves, by their ids.
struct DockTransferIds {
  std::optional<QString> ocrRequestId;
  std::optional<QString> translationRequestId;
};

// The stage times of OCR and translation started from the capture dock: begun by the dock, marked
// as their tool windows are shown and as the main window's messages report (dock_timing_messages.h).
class ToolWindowDockTimings : public DockRequestTimings {
 public:
  explicit ToolWindowDockTimings(const common::Clock& clock) : ocr_(clock), translation_(clock) {}

  // Hears the id of each dock OCR begun.
  void setOcrBegunListener(std::function<void(const QString& id)> listener) { ocrBegun_ = std::move(listener); }

  QString beginOcr() override;
  // `inheritOcrClock` with the id of a dock OCR measurement counts from that OCR's dock click.
  QString beginTranslation(std::optional<QString> requestId, bool inheritOcrClock) override;
  void cancelOcr(const QString& id) override { ocr_.cancel(id); }
  void cancelTranslation(const QString& id) override { translation_.cancel(id); }
  // The marks of a tool window shown, and of its transfer sent, for the dock requests it serves.
  void markWindowReady(DesktopWindowKind kind, const DockTransferIds& ids);
  void markScreenshotHandoff(DesktopWindowKind kind, const DockTransferIds& ids);

  DockOcrTimingOwner& ocr() { return ocr_; }
  DockTranslationTimingOwner& translation() { return translation_; }

 private:
  DockOcrTimingOwner ocr_;
  DockTranslationTimingOwner translation_;
  std::function<void(const QString&)> ocrBegun_;
};

}  // namespace app
