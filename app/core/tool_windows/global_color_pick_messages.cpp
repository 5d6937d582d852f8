#include "app/core/tool_windows/global_color_pick_messages.h"

#include "app/core/annotation/color_sample_codec.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

GlobalColorPickRequest decodeGlobalColorPickRequest(const Json& payload) { return {.source = common::textOf(payload, "source")}; }

Json encodeGlobalColorPickRequest(const GlobalColorPickRequest& request) {
  Json payload = Json::object();
  if (request.source) payload["source"] = request.source->toStdString();
  return payload;
}

GlobalColorPickReply decodeGlobalColorPickReply(const Json& reply) {
  if (!reply.is_object()) return {.readable = false};
  return {.accepted = common::boolOf(reply, "accepted"), .reason = common::textOf(reply, "reason")};
}

Json encodeGlobalColorPickReply(const GlobalColorPickReply& reply) {
  if (!reply.readable) return Json();
  Json out = Json::object();
  if (reply.accepted) out["accepted"] = *reply.accepted;
  if (reply.reason) out["reason"] = reply.reason->toStdString();
  return out;
}

GlobalColorSamplePicked globalColorSamplePicked(const ColorSample& sample) { return {sample, std::nullopt, colorSampleJson(sample)}; }

GlobalColorSamplePicked decodeGlobalColorSamplePicked(const Json& payload) {
  const Json* map = common::objectOf(payload, "sample");
  if (!map) return {};
  try {
    return {colorSampleFromJson(*map), std::nullopt, *map};
  } catch (const ColorSampleFormatError& e) {
    return {std::nullopt, QString::fromUtf8(e.what()), *map};
  }
}

Json encodeGlobalColorSamplePicked(const GlobalColorSamplePicked& picked) {
  if (!picked.sampleMap.is_object()) return Json::object();
  return Json{{"sample", picked.sampleMap}};
}

}  // namespace app
