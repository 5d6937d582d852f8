#include "app/core/annotation/color_sample.h"

#include "app/core/annotation/mark_map.h"

#include <QColor>

#include <cmath>

namespace app {

namespace {

using common::Json;

const Json& required(const Json& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end()) throw ColorSampleFormatError(std::string("colour sample: missing \"") + key + "\"");
  return *it;
}

double position(const Json& map, const char* key) {
  const Json& value = required(map, key);
  if (!value.is_number() || !std::isfinite(value.get<double>()))
    throw ColorSampleFormatError(std::string("colour sample: \"") + key + "\" is not a finite number");
  return value.get<double>();
}

// Positions are written as integers; huge values saturate instead of overflowing the cast.
qint64 rounded(double v) {
  constexpr double limit = 9007199254740992.0;  // 2^53: every integer below is exact
  return qint64(std::lround(std::clamp(v, -limit, limit)));
}

QString hex2(int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

ColorSample ColorSample::fromJson(const Json& map) {
  if (!map.is_object()) throw ColorSampleFormatError("colour sample: not a map");
  ColorSample s;
  const Json& id = required(map, "id");
  if (!id.is_string()) throw ColorSampleFormatError("colour sample: \"id\" is not a text");
  s.id = QString::fromStdString(id.get<std::string>());
  const Json& argb = required(map, "argb");
  if (!argb.is_number_integer()) throw ColorSampleFormatError("colour sample: \"argb\" is not an integer");
  s.argb = *colorFromJsonNumber(argb);
  s.screenPosition = QPointF(position(map, "screenX"), position(map, "screenY"));
  s.pixelPosition = QPointF(position(map, "pixelX"), position(map, "pixelY"));
  const Json& created = required(map, "createdAt");
  if (!created.is_string()) throw ColorSampleFormatError("colour sample: \"createdAt\" is not a text");
  const QString text = QString::fromStdString(created.get<std::string>());
  s.createdAt = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!s.createdAt.isValid()) s.createdAt = QDateTime::fromString(text, Qt::ISODate);
  if (!s.createdAt.isValid()) throw ColorSampleFormatError("colour sample: \"createdAt\" is not an ISO-8601 time");
  return s;
}

Json ColorSample::toJson() const {
  const QColor c = QColor::fromRgba(argb);
  const QString hex = QStringLiteral("#") + hex2(c.red()) + hex2(c.green()) + hex2(c.blue());
  auto round = [](float v) { return int(std::lround(v)); };
  const int hue = std::max(0, round(c.hslHueF() * 360));
  Json j = Json::object();
  j["id"] = id.toStdString();
  j["argb"] = std::uint32_t(argb);
  j["hex"] = hex.toStdString();
  j["hexa"] = (hex + hex2(c.alpha())).toStdString();
  j["rgb"] = QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()).toStdString();
  j["hsl"] = QStringLiteral("hsl(%1, %2%, %3%)").arg(hue).arg(round(c.hslSaturationF() * 100)).arg(round(c.lightnessF() * 100)).toStdString();
  j["hsv"] = QStringLiteral("hsv(%1, %2%, %3%)").arg(std::max(0, round(c.hsvHueF() * 360))).arg(round(c.hsvSaturationF() * 100)).arg(round(c.valueF() * 100)).toStdString();
  j["screenX"] = rounded(screenPosition.x());
  j["screenY"] = rounded(screenPosition.y());
  j["pixelX"] = rounded(pixelPosition.x());
  j["pixelY"] = rounded(pixelPosition.y());
  j["createdAt"] = createdAt.toString(Qt::ISODateWithMs).toStdString();
  return j;
}

}  // namespace app
