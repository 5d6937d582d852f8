#include "app/core/color/color_palette_messages.h"

#include "app/core/annotation/color_sample_codec.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

ColorPalettePinRequest decodeColorPalettePinRequest(const Json& payload) {
  return {.pinned = common::boolOf(payload, "pinned")};
}

Json encodeColorPalettePinRequest(const ColorPalettePinRequest& request) {
  Json payload = Json::object();
  if (request.pinned) payload["pinned"] = *request.pinned;
  return payload;
}

ColorPaletteSamplingRequest decodeColorPaletteSamplingRequest(const Json& payload) {
  return {.sampling = common::isTrue(payload, "sampling")};
}

Json encodeColorPaletteSamplingRequest(const ColorPaletteSamplingRequest& request) {
  Json payload = Json::object();
  payload["sampling"] = request.sampling;
  return payload;
}

ColorPaletteSampleRequest decodeColorPaletteSampleRequest(const Json& payload) {
  const Json* sample = common::givenMemberOf(payload, "sample");
  if (!sample || !sample->is_object()) return {};
  return {.sample = colorSampleFromJson(*sample)};
}

Json encodeColorPaletteSampleRequest(const ColorPaletteSampleRequest& request) {
  Json payload = Json::object();
  if (request.sample) payload["sample"] = colorSampleJson(*request.sample);
  return payload;
}

ColorSampleList decodeColorSampleList(const Json& reply) {
  ColorSampleList list;
  if (!reply.is_array()) return list;
  for (const Json& entry : reply)
    if (entry.is_object()) list.samples.append(colorSampleFromJson(entry));
  return list;
}

Json encodeColorSampleList(const ColorSampleList& list) { return colorSampleListJson(list.samples); }

}  // namespace app
