#include "app/core/capture/capture_selection_style.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

#include "common/json_fields.h"

namespace app {
namespace {

common::Json styleJson(const CaptureSelectionStyle& style) {
  return common::Json{{"lineStyle", style.lineStyle == CaptureSelectionLineStyle::solid ? "solid" : "dashed"},
                      {"color", static_cast<std::int64_t>(style.color)},
                      {"strokeWidth", style.strokeWidth},
                      {"transparency", style.transparency},
                      {"useThemeColor", style.followsThemeColor()}};
}

CaptureSelectionStyle styleOf(const common::Json& object) {
  CaptureSelectionStyle style;
  const auto line = object.find("lineStyle");
  style.lineStyle = line != object.end() && line->is_string() && line->get<std::string>() == "solid"
                        ? CaptureSelectionLineStyle::solid
                        : CaptureSelectionLineStyle::dashed;
  if (const auto c = common::numberOf(object, "color"); c && std::fabs(*c) < 9.0e18) {
    // The integer value's low 32 bits as ARGB.
    const auto it = object.find("color");
    const std::int64_t value = it->is_number_integer() ? it->get<std::int64_t>() : static_cast<std::int64_t>(*c);
    style.color = static_cast<QRgb>(static_cast<std::uint64_t>(value) & 0xFFFFFFFFu);
  }
  style.strokeWidth = CaptureSelectionStyle::clampStrokeWidth(common::numberOf(object, "strokeWidth").value_or(1.0));
  double transparency = 0.0;
  if (const auto t = common::numberOf(object, "transparency")) {
    transparency = *t;
  } else if (const auto opacity = common::numberOf(object, "opacity")) {
    transparency = 1.0 - *opacity;
  }
  style.transparency = CaptureSelectionStyle::clampTransparency(transparency);
  const auto theme = object.find("useThemeColor");
  style.useThemeColor = theme != object.end() && theme->is_boolean() ? theme->get<bool>() : true;
  return style;
}

}  // namespace

double CaptureSelectionStyle::clampStrokeWidth(double x) { return std::isfinite(x) ? std::clamp(x, 1.0, 4.0) : 1.0; }

double CaptureSelectionStyle::clampTransparency(double x) { return std::isfinite(x) ? std::clamp(x, 0.0, 0.9) : 0.0; }

CaptureSelectionStyle CaptureSelectionStyle::copyWith(const Changes& changes) const {
  CaptureSelectionStyle out = *this;
  out.lineStyle = changes.lineStyle.value_or(lineStyle);
  out.color = changes.color.value_or(color);
  out.strokeWidth = clampStrokeWidth(changes.strokeWidth.value_or(strokeWidth));
  out.transparency = clampTransparency(changes.transparency.value_or(transparency));
  if (changes.useThemeColor) {
    out.useThemeColor = changes.useThemeColor;
  } else if (changes.color) {
    out.useThemeColor = false;
  }
  return out;
}

QString CaptureSelectionStyle::encode() const { return QString::fromStdString(common::writeJson(styleJson(*this))); }

std::optional<CaptureSelectionStyle> CaptureSelectionStyle::decode(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  const auto json = common::parseJson(text->toStdString());
  if (!json || !json->is_object()) return std::nullopt;
  return styleOf(*json);
}

std::size_t qHash(const CaptureSelectionStyle& style, std::size_t seed) {
  return qHashMulti(seed, static_cast<int>(style.lineStyle), style.color, style.strokeWidth, style.transparency,
                    style.followsThemeColor());
}

}  // namespace app
