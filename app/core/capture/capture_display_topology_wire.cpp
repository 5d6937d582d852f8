#include "app/core/capture/capture_display_topology_wire.h"

#include <cmath>

#include "app/core/capture/capture_errors.h"
#include "common/json_fields.h"

namespace app {
namespace {

using common::Json;

void requireObject(const Json& value, const char* subject) {
  if (!value.is_object()) throw CaptureFormatError(QString::fromUtf8(subject) + QStringLiteral(" 不是对象"));
}

// An integer, or a number without a fractional part.
qint64 integerField(const common::JsonField& field) {
  if (const Json* value = field.value) {
    if (value->is_number_integer()) return value->get<qint64>();
    if (value->is_number_float()) {
      const double number = value->get<double>();
      if (std::isfinite(number) && std::trunc(number) == number && std::abs(number) < 9.0e15)
        return static_cast<qint64>(number);
    }
  }
  throw CaptureFormatError(field.keyText() + QStringLiteral(" 缺失或不是整数"));
}

qint64 positiveField(const common::JsonField& field) {
  const qint64 value = integerField(field);
  if (value <= 0) throw CaptureFormatError(field.keyText() + QStringLiteral(" 必须为正数"));
  return value;
}

CaptureDisplayBounds boundsOf(const Json& value) {
  requireObject(value, "display bounds");
  CaptureDisplayBounds bounds;
  bounds.left = integerField(common::fieldOf(value, "left"));
  bounds.top = integerField(common::fieldOf(value, "top"));
  bounds.width = positiveField(common::fieldOf(value, "width"));
  bounds.height = positiveField(common::fieldOf(value, "height"));
  return bounds;
}

CaptureDisplayInfo displayOf(const Json& value) {
  requireObject(value, "display");
  CaptureDisplayInfo info;
  const auto id = value.find("id");
  if (id == value.end() || !id->is_string() || QString::fromStdString(id->get<std::string>()).trimmed().isEmpty())
    throw CaptureFormatError(QStringLiteral("display.id 缺失"));
  info.id = QString::fromStdString(id->get<std::string>());
  info.bounds = boundsOf(value.contains("bounds") ? value["bounds"] : Json());
  info.workArea = boundsOf(value.contains("workArea") ? value["workArea"] : Json());
  info.dpiX = positiveField(common::fieldOf(value, "dpiX"));
  info.dpiY = positiveField(common::fieldOf(value, "dpiY"));
  return info;
}

}  // namespace

CaptureDisplayTopology decodeCaptureDisplayTopology(const Json& value) {
  requireObject(value, "display topology");
  const auto displays = value.find("displays");
  if (displays == value.end() || !displays->is_array())
    throw CaptureFormatError(QStringLiteral("display topology.displays 缺失"));
  CaptureDisplayTopology topology;
  for (const Json& entry : *displays) topology.displays.append(displayOf(entry));
  if (topology.displays.isEmpty()) throw CaptureFormatError(QStringLiteral("display topology.displays 为空"));
  topology.virtualBounds =
      boundsOf(value.contains("virtualBounds") ? value["virtualBounds"] : Json());
  return topology;
}

std::optional<CaptureDisplayTopology> captureDisplayTopologyOfReply(const std::optional<Json>& reply) {
  if (!reply || reply->is_null()) return std::nullopt;
  return decodeCaptureDisplayTopology(*reply);
}

}  // namespace app
