#pragma once

#include "common/clock.h"
#include "common/coded_failure.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QRgb>
#include <QSizeF>
#include <QString>

#include <optional>

namespace app {

// A malformed colour sample map; the message names the key.
class ColorSampleFormatError : public common::CodedFailure {
 public:
  explicit ColorSampleFormatError(const std::string& text)
      : CodedFailure(TextOnly{}, QStringLiteral("COLOR_SAMPLE_FORMAT"), text) {}
};

// Hue in whole degrees and saturation, lightness and value in whole percent, each rounded half
// away from zero.
struct ColorHslHsv {
  int hue = 0;
  int hslSaturation = 0;
  int lightness = 0;
  int hsvSaturation = 0;
  int value = 0;
  static ColorHslHsv of(QRgb color);
};

// One picked colour, as the colour picker stores and exchanges it.
struct ColorSample {
  // The five text forms by name, in the order "HEX", "HEXA", "RGB", "HSL", "HSV".
  using Formats = QList<QPair<QString, QString>>;

  QString id;
  QRgb argb = 0;
  QPointF screenPosition;
  QPointF pixelPosition;
  QDateTime createdAt;

  // The pixel under `point` of a bitmap stretched over a surface of `surface` logical pixels;
  // none without pixels.
  static std::optional<ColorSample> sample(const QImage& bitmap, QPointF point, QSizeF surface,
                                           const common::Clock& clock = common::systemClock());
  // The bitmap pixel the picker reads under `point`: the floor, kept inside the bitmap.
  static QPoint pixelAt(QSize bitmap, QPointF point, QSizeF surface);

  QString hex() const { return hexOf(argb); }
  QString hexa() const;
  QString rgb() const;
  QString hsl() const;
  QString hsv() const;
  Formats formats() const { return formatsFor(argb); }
  // "NAME: value" per form, one line each, no final line break.
  QString clipboardText() const;

  static QString hexOf(QRgb color);
  static Formats formatsFor(QRgb color);
  // Two upper-case hexadecimal digits of a channel given as a fraction 0..1.
  static QString channel(double fraction);

  // A position as the sample's texts and maps write it: rounded to whole pixels.
  static qint64 wholePixels(double position);
  // A time as the sample's texts and maps write it: ISO 8601 with milliseconds.
  static QString timeText(const QDateTime& time);

  // Export texts of a list, in list order.
  static QString csvFor(const QList<ColorSample>& samples);
  static QString cssFor(const QList<ColorSample>& samples);
  static QString jsonFor(const QList<ColorSample>& samples);

  bool operator==(const ColorSample&) const = default;
};

}  // namespace app
