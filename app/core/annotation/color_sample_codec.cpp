#include "app/core/annotation/color_sample_codec.h"

#include <cmath>

#include "app/core/annotation/mark_codec.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

const Json& required(const common::JsonField& field) {
  if (!field.value) throw ColorSampleFormatError("colour sample: missing \"" + std::string(field.key) + "\"");
  return *field.value;
}

double position(const common::JsonField& field) {
  const Json& value = required(field);
  if (!value.is_number() || !std::isfinite(value.get<double>()))
    throw ColorSampleFormatError("colour sample: \"" + std::string(field.key) + "\" is not a finite number");
  return value.get<double>();
}

}  // namespace

ColorSample colorSampleFromJson(const Json& map) {
  if (!map.is_object()) throw ColorSampleFormatError("colour sample: not a map");
  ColorSample s;
  const Json& id = required(common::fieldOf(map, "id"));
  if (!id.is_string()) throw ColorSampleFormatError("colour sample: \"id\" is not a text");
  s.id = QString::fromStdString(id.get<std::string>());
  const Json& argb = required(common::fieldOf(map, "argb"));
  if (!argb.is_number_integer()) throw ColorSampleFormatError("colour sample: \"argb\" is not an integer");
  s.argb = *colorFromJsonNumber(argb);
  s.screenPosition = QPointF(position(common::fieldOf(map, "screenX")), position(common::fieldOf(map, "screenY")));
  s.pixelPosition = QPointF(position(common::fieldOf(map, "pixelX")), position(common::fieldOf(map, "pixelY")));
  const Json& created = required(common::fieldOf(map, "createdAt"));
  if (!created.is_string()) throw ColorSampleFormatError("colour sample: \"createdAt\" is not a text");
  const QString text = QString::fromStdString(created.get<std::string>());
  s.createdAt = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!s.createdAt.isValid()) s.createdAt = QDateTime::fromString(text, Qt::ISODate);
  if (!s.createdAt.isValid()) throw ColorSampleFormatError("colour sample: \"createdAt\" is not an ISO-8601 time");
  return s;
}

Json colorSampleJson(const ColorSample& s) {
  Json j = Json::object();
  j["id"] = s.id.toStdString();
  j["argb"] = std::uint32_t(s.argb);
  j["hex"] = s.hex().toStdString();
  j["hexa"] = s.hexa().toStdString();
  j["rgb"] = s.rgb().toStdString();
  j["hsl"] = s.hsl().toStdString();
  j["hsv"] = s.hsv().toStdString();
  j["screenX"] = ColorSample::wholePixels(s.screenPosition.x());
  j["screenY"] = ColorSample::wholePixels(s.screenPosition.y());
  j["pixelX"] = ColorSample::wholePixels(s.pixelPosition.x());
  j["pixelY"] = ColorSample::wholePixels(s.pixelPosition.y());
  j["createdAt"] = ColorSample::timeText(s.createdAt).toStdString();
  return j;
}

Json colorSampleListJson(const QList<ColorSample>& samples) {
  Json list = Json::array();
  for (const ColorSample& s : samples) list.push_back(colorSampleJson(s));
  return list;
}

}  // namespace app
