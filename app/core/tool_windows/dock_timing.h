#pragma once

#include <QString>

#include <optional>

#include "app/core/tool_windows/dock_ocr_timing.h"
#include "app/core/tool_windows/dock_translation_timing.h"

namespace app {

// The coordinator's two dock timing owners and how a dock click begins and cancels them.
class DockTiming {
 public:
  explicit DockTiming(const common::Clock& clock = common::systemClock()) : ocr_(clock), translation_(clock) {}

  QString beginOcr() { return ocr_.begin(); }
  // The offset is the OCR measurement's elapsed time when asked to inherit its clock.
  QString beginTranslation(const std::optional<QString>& requestId, bool inheritOcrClock);
  void cancelOcr(const QString& requestId) { ocr_.cancel(requestId); }
  void cancelTranslation(const QString& requestId) { translation_.cancel(requestId); }

  const DockOcrTimingOwner& ocr() const { return ocr_; }
  const DockTranslationTimingOwner& translation() const { return translation_; }

 private:
  DockOcrTimingOwner ocr_;
  DockTranslationTimingOwner translation_;
};

}  // namespace app
