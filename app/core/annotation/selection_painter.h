#pragma once

#include <QPainter>
#include <QRectF>
#include <QRgb>

#include <optional>

namespace app {

enum class CaptureSelectionLineStyle { solid, dashed };

// The capture selection frame style as the capture overlay hands it over.
struct CaptureSelectionStyle {
  CaptureSelectionLineStyle lineStyle = CaptureSelectionLineStyle::dashed;
  QRgb color = 0xFF60A5FA;
  std::optional<bool> useThemeColor;
  double strokeWidth = 1.0;
  double transparency = 0.0;

  bool followsThemeColor() const { return useThemeColor.value_or(color == 0xFF60A5FA); }
  QRgb resolvedColor(QRgb themeColor) const { return followsThemeColor() ? themeColor : color; }
  bool operator==(const CaptureSelectionStyle& o) const {
    return lineStyle == o.lineStyle && color == o.color && strokeWidth == o.strokeWidth &&
           transparency == o.transparency && followsThemeColor() == o.followsThemeColor();
  }
};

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
