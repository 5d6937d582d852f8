#include "app/core/tool_windows/coordinator/tool_window_appearance.h"

#include <algorithm>
#include <cmath>

namespace app {

double ToolWindowAppearance::clampOpacity(double value) {
  if (!std::isfinite(value)) return 1.0;
  return std::clamp(value, 0.1, 1.0);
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

}  // namespace app
