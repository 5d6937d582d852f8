#pragma once

#include "app/core/capture/capture_selection_style.h"

#include <QPainter>
#include <QRectF>
#include <QRgb>

#include <optional>

namespace app {

// Dimming outside the capture selection, its frame, eight handles and centre cross.
class SelectionPainter {
 public:
  SelectionPainter(std::optional<QRectF> selection, CaptureSelectionStyle style, bool resizing, QRgb themeColor)
      : selection_(selection), style_(style), resizing_(resizing), themeColor_(themeColor) {}

  void paint(QPainter& painter, QSizeF size) const;
  bool shouldRepaint(const SelectionPainter& old) const;

 private:
  std::optional<QRectF> selection_;
  CaptureSelectionStyle style_;
  bool resizing_;
  QRgb themeColor_;
};

}  // namespace app
