#include "app/core/tool_windows/coordinator/tool_window_appearance_messages.h"

#include <cmath>

#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

bool wellFormed(const Json& value) {
  if (!value.is_object()) return false;
  const auto enabled = value.find("transparencyEnabled");
  const auto opacity = value.find("opacity");
  return enabled != value.end() && enabled->is_boolean() && opacity != value.end() && opacity->is_number() &&
         std::isfinite(opacity->get<double>());
}

}  // namespace

Json toJson(const ToolWindowAppearance& appearance) {
  return {{"transparencyEnabled", appearance.transparencyEnabled},
          {"opacity", ToolWindowAppearance::clampOpacity(appearance.opacity)}};
}

ToolWindowAppearance toolWindowAppearanceFromJson(const Json& value) {
  if (!wellFormed(value)) return {};
  return {value.at("transparencyEnabled").get<bool>(), ToolWindowAppearance::clampOpacity(value.at("opacity").get<double>())};
}

bool applyToolWindowAppearanceJson(ToolWindowAppearanceController& controller, const Json& value) {
  controller.apply(toolWindowAppearanceFromJson(value));
  return wellFormed(value);
}

ToolWindowAppearanceChange decodeToolWindowAppearanceChange(const Json& payload) {
  return {toolWindowAppearanceFromJson(common::memberOrNull(payload, "appearance"))};
}

Json encodeToolWindowAppearanceChange(const ToolWindowAppearanceChange& change) {
  return Json{{"appearance", toJson(change.appearance)}};
}

}  // namespace app
