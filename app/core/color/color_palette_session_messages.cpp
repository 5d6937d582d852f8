#include "app/core/color/color_palette_session_messages.h"

namespace app {

using common::Json;

Json encodePaletteSession(const ColorPickerState& state) {
  Json map = Json::object();
  map["name"] = state.name.toStdString();
  map["samples"] = ColorSample::listJson(state.samples);
  map["pinned"] = state.pinned;
  map["sampling"] = state.sampling;
  map["history"] = state.history ? state.history->toJson() : Json();
  return map;
}

ColorPickerState decodePaletteSession(const Json& map, const ColorPickerState& current) {
  ColorPickerState next;
  const auto list = map.find("samples");
  if (list != map.end() && !list->is_null()) {
    if (!list->is_array()) throw ColorSampleFormatError("palette session: \"samples\" is not a list");
    for (const Json& entry : *list)
      if (entry.is_object()) next.samples.append(ColorSample::fromJson(entry));
  }
  const auto name = map.find("name");
  next.name = name != map.end() && name->is_string() ? QString::fromStdString(name->get<std::string>()) : current.name;
  const auto pinned = map.find("pinned");
  next.pinned = pinned != map.end() && pinned->is_boolean() ? pinned->get<bool>() : current.pinned;
  const auto sampling = map.find("sampling");
  next.sampling = sampling != map.end() && sampling->is_boolean() && sampling->get<bool>();
  next.history = HistoryToolContext::fromJson(map.value("history", Json()));
  return next;
}

Json encodePaletteHistorySave(const PaletteHistorySaveRequest& request) {
  const ColorSample& sample = request.sample;
  Json moduleState = encodePaletteSession(request.palette);
  moduleState["samples"] = Json::array({sample.toJson()});
  moduleState["history"] = request.history ? request.history->toJson() : Json();
  Json payload = Json::object();
  payload["kind"] = "color";
  payload["title"] = (request.palette.name + QStringLiteral(" \u00B7 ") + sample.hex()).toStdString();
  payload["colorsJson"] = PaletteHistoryTexts::oneSampleText(sample).toStdString();
  payload["moduleState"] = std::move(moduleState);
  if (request.history) payload["history"] = request.history->toJson();
  return payload;
}

}  // namespace app
