#pragma once

#include <QRgb>
#include <QString>

#include <optional>

namespace app {

enum class CaptureSelectionLineStyle { solid, dashed };

// The capture selection frame's style. The fields keep the layout the selection painter reads;
// build values through decode or copyWith so width and transparency stay clamped.
struct CaptureSelectionStyle {
  static constexpr QRgb kDefaultColor = 0xFF60A5FA;

  CaptureSelectionLineStyle lineStyle = CaptureSelectionLineStyle::dashed;
  QRgb color = kDefaultColor;
  std::optional<bool> useThemeColor;
  double strokeWidth = 1.0;   // within [1, 4]
  double transparency = 0.0;  // within [0, 0.9]

  bool followsThemeColor() const { return useThemeColor.value_or(color == 0xFF60A5FA); }
  QRgb resolvedColor(QRgb themeColor) const { return followsThemeColor() ? themeColor : color; }
  bool operator==(const CaptureSelectionStyle& o) const {
    return lineStyle == o.lineStyle && color == o.color && strokeWidth == o.strokeWidth &&
           transparency == o.transparency && followsThemeColor() == o.followsThemeColor();
  }

  struct Changes {
    std::optional<CaptureSelectionLineStyle> lineStyle;
    std::optional<QRgb> color;
    std::optional<double> strokeWidth;
    std::optional<double> transparency;
    std::optional<bool> useThemeColor;
  };
  // A new colour without useThemeColor stops following the theme.
  CaptureSelectionStyle copyWith(const Changes& changes) const;

  static double clampStrokeWidth(double x);
  static double clampTransparency(double x);

  QString encode() const;
  // nullopt for missing or empty text, malformed JSON and JSON that is not an object.
  static std::optional<CaptureSelectionStyle> decode(const std::optional<QString>& text);
};

std::size_t qHash(const CaptureSelectionStyle& style, std::size_t seed = 0);

}  // namespace app
