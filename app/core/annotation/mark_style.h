#pragma once

#include "app/core/annotation/mark_enums.h"

#include <QColor>
#include <QRgb>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace app {

// Changes for MarkStyle::copyWith: a set field replaces its value. stickyTemplate is not here
// on purpose (a copy always keeps it); textColor and stickyAssetId cannot be cleared.
struct MarkStyleChanges {
  std::optional<QRgb> color;
  std::optional<double> strokeWidth;
  std::optional<MarkLineStyle> lineStyle;
  std::optional<ArrowHeadStyle> arrowHeadStyle;
  std::optional<ArrowDirection> arrowDirection;
  std::optional<MarkFillMode> fillMode;
  std::optional<double> fillOpacity;
  std::optional<TextFont> font;
  std::optional<double> fontSize;
  std::optional<QRgb> textColor;
  std::optional<double> textOpacity;
  std::optional<TextBackground> textBackground;
  std::optional<MosaicPattern> mosaicPattern;
  std::optional<double> mosaicSize;
  std::optional<EffectIntensity> mosaicIntensity;
  std::optional<BlurPattern> blurPattern;
  std::optional<double> blurRadius;
  std::optional<EffectIntensity> blurIntensity;
  std::optional<double> cornerRadius;
  std::optional<StickyBackgroundMode> stickyBackgroundMode;
  std::optional<bool> stickyImageBorderEnabled;
  std::optional<QRgb> stickyTintColor;
  std::optional<QString> stickyAssetId;
  std::optional<QString> stickyImagePath;
  bool clearStickyTintColor = false;
  bool clearStickyImagePath = false;
};

// The look of a mark. An immutable value: fields are public for reading, changes go through
// copyWith. Defaults are those of construction; only the colour has none.
struct MarkStyle {
  QRgb color = 0;
  double strokeWidth = 2.0;
  MarkLineStyle lineStyle = MarkLineStyle::solid;
  ArrowHeadStyle arrowHeadStyle = ArrowHeadStyle::open;
  ArrowDirection arrowDirection = ArrowDirection::end;
  MarkFillMode fillMode = MarkFillMode::outline;
  double fillOpacity = 0.5;
  TextFont font = TextFont::system;
  double fontSize = 16.0;
  std::optional<QRgb> textColor;
  double textOpacity = 1.0;
  TextBackground textBackground = TextBackground::none;
  MosaicPattern mosaicPattern = MosaicPattern::pixel;
  double mosaicSize = 10.0;
  EffectIntensity mosaicIntensity = EffectIntensity::medium;
  BlurPattern blurPattern = BlurPattern::hard;
  double blurRadius = 8.0;
  EffectIntensity blurIntensity = EffectIntensity::medium;
  double cornerRadius = 0.0;
  StickyTemplate stickyTemplate = StickyTemplate::plain;
  StickyBackgroundMode stickyBackgroundMode = StickyBackgroundMode::image;
  bool stickyImageBorderEnabled = false;
  std::optional<QRgb> stickyTintColor;
  std::optional<QString> stickyAssetId;
  std::optional<QString> stickyImagePath;

  static MarkStyle withColor(QRgb color);

  MarkStyle copyWith(const MarkStyleChanges& changes) const;

  bool operator==(const MarkStyle& other) const = default;
};

std::size_t qHash(const MarkStyle& style, std::size_t seed = 0) noexcept;

// The default style of every kind, in MarkType order.
const std::array<MarkStyle, enumCount<MarkType>()>& defaultMarkStyles();
const MarkStyle& defaultMarkStyle(MarkType type);

// 0xFF3D3027 when the colour's WCAG relative luminance is above 0.52, else white.
QRgb defaultStickyTextColor(QRgb color);
// The text colour a sticky note shows: its own, white over an image, else by luminance.
QRgb effectiveStickyTextColor(const MarkStyle& style);
// The plate under a sticky note's text over a picture: the opposite lightness of the text, so the
// artwork never runs through the letters. It reaches kStickyTextPlatePadding beyond the text.
QColor stickyTextPlate(const MarkStyle& style);
inline constexpr double kStickyTextPlatePadding = 6;

}  // namespace app
