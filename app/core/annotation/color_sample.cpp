#include "app/core/annotation/color_sample.h"

#include "app/core/annotation/color_sample_codec.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

int percent(double fraction) { return int(std::lround(fraction * 100)); }

}  // namespace

qint64 ColorSample::wholePixels(double v) {
  // Huge values saturate instead of overflowing the cast.
  constexpr double limit = 9007199254740992.0;  // 2^53: every integer below is exact
  return qint64(std::lround(std::clamp(v, -limit, limit)));
}

QString ColorSample::timeText(const QDateTime& time) { return time.toString(Qt::ISODateWithMs); }

ColorHslHsv ColorHslHsv::of(QRgb color) {
  const double r = qRed(color) / 255.0, g = qGreen(color) / 255.0, b = qBlue(color) / 255.0;
  const double max = std::max({r, g, b}), min = std::min({r, g, b}), delta = max - min;
  double hue = 0;
  if (max != 0 && delta != 0) {
    if (max == r) hue = 60 * (std::fmod(std::fmod((g - b) / delta, 6) + 6, 6));
    else if (max == g) hue = 60 * ((b - r) / delta + 2);
    else hue = 60 * ((r - g) / delta + 4);
  }
  const double lightness = (max + min) / 2;
  const double hslSaturation = max == min ? 0 : std::clamp(delta / (1 - std::abs(2 * lightness - 1)), 0.0, 1.0);
  const double hsvSaturation = max == 0 ? 0 : delta / max;
  return {int(std::lround(hue)), percent(hslSaturation), percent(lightness), percent(hsvSaturation), percent(max)};
}

QPoint ColorSample::pixelAt(QSize bitmap, QPointF point, QSizeF surface) {
  const auto index = [](double at, double extent, int pixels) {
    const double scaled = std::floor(at / extent * pixels);
    return int(std::clamp(std::isfinite(scaled) ? scaled : 0.0, 0.0, double(pixels - 1)));
  };
  return {index(point.x(), surface.width(), bitmap.width()), index(point.y(), surface.height(), bitmap.height())};
}

std::optional<ColorSample> ColorSample::sample(const QImage& bitmap, QPointF point, QSizeF surface,
                                               const common::Clock& clock) {
  if (bitmap.isNull() || bitmap.width() == 0 || bitmap.height() == 0) return std::nullopt;
  const QPoint pixel = pixelAt(bitmap.size(), point, surface);
  ColorSample s;
  const qint64 micros = clock.wallMicros();
  s.id = QStringLiteral("color-%1").arg(micros);
  s.argb = bitmap.pixel(pixel);
  s.screenPosition = point;
  s.pixelPosition = QPointF(pixel);
  s.createdAt = QDateTime::fromMSecsSinceEpoch(micros / 1000);
  return s;
}

QString ColorSample::channel(double fraction) {
  const int n = std::clamp(int(std::lround(fraction * 255)), 0, 255);
  return QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0')).toUpper();
}

QString ColorSample::hexOf(QRgb c) {
  return QStringLiteral("#") + channel(qRed(c) / 255.0) + channel(qGreen(c) / 255.0) + channel(qBlue(c) / 255.0);
}

QString ColorSample::hexa() const { return hex() + channel(qAlpha(argb) / 255.0); }

QString ColorSample::rgb() const {
  return QStringLiteral("rgb(%1, %2, %3)").arg(qRed(argb)).arg(qGreen(argb)).arg(qBlue(argb));
}

QString ColorSample::hsl() const {
  const ColorHslHsv c = ColorHslHsv::of(argb);
  return QStringLiteral("hsl(%1, %2%, %3%)").arg(c.hue).arg(c.hslSaturation).arg(c.lightness);
}

QString ColorSample::hsv() const {
  const ColorHslHsv c = ColorHslHsv::of(argb);
  return QStringLiteral("hsv(%1, %2%, %3%)").arg(c.hue).arg(c.hsvSaturation).arg(c.value);
}

ColorSample::Formats ColorSample::formatsFor(QRgb color) {
  ColorSample s;
  s.argb = color;
  return {{QStringLiteral("HEX"), s.hex()},
          {QStringLiteral("HEXA"), s.hexa()},
          {QStringLiteral("RGB"), s.rgb()},
          {QStringLiteral("HSL"), s.hsl()},
          {QStringLiteral("HSV"), s.hsv()}};
}

QString ColorSample::clipboardText() const {
  QStringList lines;
  for (const auto& [name, value] : formats()) lines << name + QStringLiteral(": ") + value;
  return lines.join(QLatin1Char('\n'));
}

QString ColorSample::csvFor(const QList<ColorSample>& samples) {
  const auto quoted = [](QString field) { return QLatin1Char('"') + field.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); };
  QStringList lines{QStringLiteral("HEX,HEXA,RGB,HSL,HSV,Pixel X,Pixel Y,Created At")};
  for (const ColorSample& s : samples) {
    const QStringList fields{s.hex(), s.hexa(), s.rgb(), s.hsl(), s.hsv(), QString::number(wholePixels(s.pixelPosition.x())),
                             QString::number(wholePixels(s.pixelPosition.y())), timeText(s.createdAt)};
    QStringList cells;
    for (const QString& field : fields) cells << quoted(field);
    lines << cells.join(QLatin1Char(','));
  }
  return lines.join(QStringLiteral("\r\n"));
}

QString ColorSample::cssFor(const QList<ColorSample>& samples) {
  QStringList lines;
  for (qsizetype i = 0; i < samples.size(); ++i)
    lines << QStringLiteral("  --tolvane-color-%1: %2;").arg(i + 1).arg(samples[i].hex());
  return QStringLiteral(":root {\n") + lines.join(QLatin1Char('\n')) + QStringLiteral("\n}\n");
}

QString ColorSample::jsonFor(const QList<ColorSample>& samples) {
  return QString::fromStdString(colorSampleListJson(samples).dump(2));
}

}  // namespace app
