#include "app/core/tool_windows/coordinator/tool_window_appearance.h"

#include <algorithm>
#include <cmath>

namespace app {

using common::Json;

double ToolWindowAppearance::clampOpacity(double value) {
  if (!std::isfinite(value)) return 1.0;
  return std::clamp(value, 0.1, 1.0);
}

Json ToolWindowAppearance::toJson() const {
  return {{"transparencyEnabled", transparencyEnabled}, {"opacity", clampOpacity(opacity)}};
}

namespace {

bool wellFormed(const Json& value) {
  if (!value.is_object()) return false;
  const auto enabled = value.find("transparencyEnabled");
  const auto opacity = value.find("opacity");
  return enabled != value.end() && enabled->is_boolean() && opacity != value.end() && opacity->is_number() &&
         std::isfinite(opacity->get<double>());
}

}  // namespace

ToolWindowAppearance ToolWindowAppearance::fromJson(const Json& value) {
  if (!wellFormed(value)) return {};
  return {value.at("transparencyEnabled").get<bool>(), clampOpacity(value.at("opacity").get<double>())};
}

QColor toolWindowBackgroundWithOpacity(QColor color, double opacity) {
  color.setAlphaF(static_cast<float>(color.alphaF() * std::clamp(std::isfinite(opacity) ? opacity : 1.0, 0.0, 1.0)));
  return color;
}

void ToolWindowAppearanceController::apply(const ToolWindowAppearance& appearance) {
  const ToolWindowAppearance next{appearance.transparencyEnabled, ToolWindowAppearance::clampOpacity(appearance.opacity)};
  if (next == value_) return;
  value_ = next;
  emit changed(value_);
}

bool ToolWindowAppearanceController::applyJson(const Json& value) {
  apply(ToolWindowAppearance::fromJson(value));
  return wellFormed(value);
}

}  // namespace app
