#include "app/core/capture/capture_display_topology.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

QString boundsText(qint64 left, qint64 top, qint64 width, qint64 height) {
  return QStringLiteral("(%1,%2 %3×%4)").arg(left).arg(top).arg(width).arg(height);
}

}  // namespace

QString realText(double value) {
  if (std::isfinite(value) && std::trunc(value) == value && std::abs(value) < 1e15)
    return QString::number(static_cast<qint64>(value)) + QStringLiteral(".0");
  return QString::number(value, 'g', std::numeric_limits<double>::max_digits10);
}

CaptureDisplayBounds CaptureDisplayBounds::fromJson(const Json& value) {
  requireObject(value, "display bounds");
  CaptureDisplayBounds bounds;
  bounds.left = integerField(common::fieldOf(value, "left"));
  bounds.top = integerField(common::fieldOf(value, "top"));
  bounds.width = positiveField(common::fieldOf(value, "width"));
  bounds.height = positiveField(common::fieldOf(value, "height"));
  return bounds;
}

CaptureDisplayInfo CaptureDisplayInfo::fromJson(const Json& value) {
  requireObject(value, "display");
  CaptureDisplayInfo info;
  const auto id = value.find("id");
  if (id == value.end() || !id->is_string() || QString::fromStdString(id->get<std::string>()).trimmed().isEmpty())
    throw CaptureFormatError(QStringLiteral("display.id 缺失"));
  info.id = QString::fromStdString(id->get<std::string>());
  info.bounds = CaptureDisplayBounds::fromJson(value.contains("bounds") ? value["bounds"] : Json());
  info.workArea = CaptureDisplayBounds::fromJson(value.contains("workArea") ? value["workArea"] : Json());
  info.dpiX = positiveField(common::fieldOf(value, "dpiX"));
  info.dpiY = positiveField(common::fieldOf(value, "dpiY"));
  return info;
}

CaptureDisplayTopology CaptureDisplayTopology::fromJson(const Json& value) {
  requireObject(value, "display topology");
  const auto displays = value.find("displays");
  if (displays == value.end() || !displays->is_array())
    throw CaptureFormatError(QStringLiteral("display topology.displays 缺失"));
  CaptureDisplayTopology topology;
  for (const Json& entry : *displays) topology.displays.append(CaptureDisplayInfo::fromJson(entry));
  if (topology.displays.isEmpty()) throw CaptureFormatError(QStringLiteral("display topology.displays 为空"));
  topology.virtualBounds =
      CaptureDisplayBounds::fromJson(value.contains("virtualBounds") ? value["virtualBounds"] : Json());
  return topology;
}

std::optional<qsizetype> CaptureDisplayTopology::displayIndexAt(double x, double y) const {
  std::optional<qsizetype> nearest;
  double nearestDistance = std::numeric_limits<double>::infinity();
  for (qsizetype i = 0; i < displays.size(); ++i) {
    const CaptureDisplayBounds& b = displays[i].bounds;
    // Distance to the display's pixels, 0 inside; the first display wins a tie.
    const double dx = std::max({double(b.left) - x, 0.0, x - double(b.left + b.width)});
    const double dy = std::max({double(b.top) - y, 0.0, y - double(b.top + b.height)});
    const bool inside = x >= b.left && x < b.left + b.width && y >= b.top && y < b.top + b.height;
    const double distance = inside ? -1 : std::hypot(dx, dy);
    if (distance < nearestDistance) nearestDistance = distance, nearest = i;
  }
  return nearest;
}

void CaptureDisplayTopology::validateBitmapSize(QSizeF bitmapSize) const {
  if (std::llround(bitmapSize.width()) == virtualBounds.width && std::llround(bitmapSize.height()) == virtualBounds.height)
    return;
  throw CaptureTopologyChangedException(QStringLiteral("拓扑虚拟桌面 %1×%2 与截图 %3×%4 不一致")
                                            .arg(virtualBounds.width)
                                            .arg(virtualBounds.height)
                                            .arg(realText(bitmapSize.width()), realText(bitmapSize.height())));
}

void validateVirtualDesktopCapture(qint64 left, qint64 top, qint64 width, qint64 height,
                                   const CaptureDisplayTopology& topology) {
  const CaptureDisplayBounds& v = topology.virtualBounds;
  if (left == v.left && top == v.top && width == v.width && height == v.height) return;
  throw CaptureTopologyChangedException(QStringLiteral("BitBlt 虚拟桌面 %1 与拓扑 %2 不一致")
                                            .arg(boundsText(left, top, width, height),
                                                 boundsText(v.left, v.top, v.width, v.height)));
}

}  // namespace app
