#pragma once

#include "app/core/tool_windows/dock_timing/dock_ocr_timing.h"
#include "app/core/tool_windows/dock_timing/dock_request_timings.h"
#include "app/core/tool_windows/dock_timing/dock_translation_timing.h"

namespace app {

// The dock's timings when no coordinator is installed: no tool window reports back here, so no
// translation continues an OCR's clock.
class IdleDockRequestTimings : public DockRequestTimings {
 public:
  QString beginOcr() override { return ocr_.begin(); }
  QString beginTranslation(std::optional<QString> requestId, bool) override { return translation_.begin(requestId, 0); }
  void cancelOcr(const QString& id) override { ocr_.cancel(id); }
  void cancelTranslation(const QString& id) override { translation_.cancel(id); }

 private:
  DockOcrTimingOwner ocr_;
  DockTranslationTimingOwner translation_;
};

}  // namespace app
