#include "app/core/color/color_palette_session_messages.h"

#include "app/core/annotation/color_sample_codec.h"
#include "app/core/foundation/values/tool_input_messages.h"

namespace app {

using common::Json;

Json encodePaletteSession(const ColorPickerState& state) {
  Json map = Json::object();
  map["name"] = state.name.toStdString();
  map["samples"] = colorSampleListJson(state.samples);
  map["pinned"] = state.pinned;
  map["sampling"] = state.sampling;
  map["history"] = state.history ? toJson(*state.history) : Json();
  return map;
}

ColorPickerState decodePaletteSession(const Json& map, const ColorPickerState& current) {
  ColorPickerState next;
  const auto list = map.find("samples");
  if (list != map.end() && !list->is_null()) {
    if (!list->is_array()) throw ColorSampleFormatError("palette session: \"samples\" is not a list");
    for (const Json& entry : *list)
      if (entry.is_object()) next.samples.append(colorSampleFromJson(entry));
  }
  const auto name = map.find("name");
  next.name = name != map.end() && name->is_string() ? QString::fromStdString(name->get<std::string>()) : current.name;
  const auto pinned = map.find("pinned");
  next.pinned = pinned != map.end() && pinned->is_boolean() ? pinned->get<bool>() : current.pinned;
  const auto sampling = map.find("sampling");
  next.sampling = sampling != map.end() && sampling->is_boolean() && sampling->get<bool>();
  next.history = historyToolContextFromJson(map.value("history", Json()));
  return next;
}

HistorySaveRequest paletteHistorySaveRequest(const PaletteHistorySaveRequest& request) {
  const ColorSample& sample = request.sample;
  Json moduleState = encodePaletteSession(request.palette);
  moduleState["samples"] = Json::array({colorSampleJson(sample)});
  moduleState["history"] = request.history ? toJson(*request.history) : Json();
  return HistorySaveRequest{.kind = HistoryRecordKind::color,
                            .title = request.palette.name + QStringLiteral(" \u00B7 ") + sample.hex(),
                            .colorsJson = PaletteHistoryTexts::oneSampleText(sample),
                            .moduleState = std::move(moduleState),
                            .history = request.history};
}

}  // namespace app
