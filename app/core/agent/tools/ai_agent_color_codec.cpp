#include "app/core/agent/tools/ai_agent_color_codec.h"

#include "app/core/agent/tools/ai_agent_tool_failure.h"
#include "app/core/annotation/color_sample.h"
#include "common/json_fields.h"

namespace app {

namespace {

using common::Json;

const char* const kInvalid = "吸色参数无效，请检查图片路径、坐标、网格和输出格式";

Json typed(const char* type) { return Json::object({{"type", type}}); }

bool isCoordinate(const Json* value) {
  return value && (value->is_number() || (value->is_string() && common::looseInteger(*value)));
}

// Present values must read as integers of at least 1 (0 stands for anything below).
std::optional<std::optional<std::int64_t>> gridArgument(const Json* value) {
  if (!value) return std::optional<std::int64_t>();
  const auto side = common::looseInteger(*value);
  if (!side || *side < 1) return std::nullopt;
  return std::optional<std::int64_t>(*side);
}

bool isKnownFormat(const QString& format) {
  const QString normalized = format.trimmed().toLower();
  return normalized == QLatin1String("json") || normalized == QLatin1String("csv") || normalized == QLatin1String("css");
}

}  // namespace

Json colorPointsSchema() {
  Json point = Json::object({{"type", "object"},
                             {"properties", Json::object({{"x", typed("integer")}, {"y", typed("integer")}})},
                             {"required", Json::array({"x", "y"})},
                             {"additionalProperties", false}});
  return Json::object({{"type", "array"}, {"items", std::move(point)}});
}

std::optional<std::vector<ColorPoint>> decodeColorPoints(const Json* points) {
  if (!points) return std::vector<ColorPoint>();
  if (!points->is_array()) return std::nullopt;
  std::vector<ColorPoint> decoded;
  for (const Json& point : *points) {
    if (!point.is_object() || !isCoordinate(common::memberOf(point, "x")) || !isCoordinate(common::memberOf(point, "y")))
      return std::nullopt;
    decoded.push_back({common::looseIntegerOf(point, "x").value_or(0), common::looseIntegerOf(point, "y").value_or(0)});
  }
  return decoded;
}

AiAgentColorArguments decodeColorArguments(const Json& arguments, bool exports) {
  const auto imagePath = common::trimmedText(arguments, "imagePath");
  const auto outputPath = common::trimmedText(arguments, "outputPath");
  auto points = decodeColorPoints(common::memberOf(arguments, "points"));
  const auto rows = gridArgument(common::memberOf(arguments, "gridRows"));
  const auto columns = gridArgument(common::memberOf(arguments, "gridColumns"));
  const auto maxSamples =
      arguments.contains("maxSamples") ? common::looseIntegerOf(arguments, "maxSamples") : std::optional<std::int64_t>(16);
  const auto format = arguments.find("format");
  const bool formatGiven = format != arguments.end() && !format->is_null();
  const std::optional<QString> formatText = common::trimmedText(arguments, "format");
  bool valid = imagePath && points && rows && columns && maxSamples && *maxSamples >= 1 && *maxSamples <= 64 &&
               (!formatGiven || format->is_string());
  if (valid && exports) valid = outputPath && (!formatText || isKnownFormat(*formatText));
  if (!valid) throw AiAgentToolFailure(QStringLiteral("invalidArguments"), QString::fromUtf8(kInvalid));
  return {*imagePath, outputPath, ColorSampling{std::move(*points), *rows, *columns, *maxSamples},
          formatText.value_or(QStringLiteral("json")), common::isTrue(arguments, "overwrite")};
}

Json encodeColorSamples(const std::vector<SampledColor>& samples) {
  Json list = Json::array();
  for (const SampledColor& sampled : samples) {
    ColorSample sample;
    sample.argb = sampled.argb;
    list.push_back(Json::object({{"argb", std::uint32_t(sampled.argb)},
                                 {"hex", sample.hex().toStdString()},
                                 {"hexa", sample.hexa().toStdString()},
                                 {"rgb", sample.rgb().toStdString()},
                                 {"hsl", sample.hsl().toStdString()},
                                 {"hsv", sample.hsv().toStdString()},
                                 {"pixelX", sampled.pixel.x()},
                                 {"pixelY", sampled.pixel.y()}}));
  }
  return list;
}

Json encodeColorExtraction(const ColorExtraction& extraction) {
  return Json::object({{"ok", true},
                       {"sourcePath", extraction.sourcePath.toStdString()},
                       {"width", extraction.width},
                       {"height", extraction.height},
                       {"samples", encodeColorSamples(extraction.samples)}});
}

Json encodeColorPaletteExport(const ColorPaletteExport& palette) {
  Json answer = encodeColorExtraction(palette.extraction);
  answer["path"] = palette.path.toStdString();
  answer["format"] = palette.format.toStdString();
  answer["bytes"] = palette.bytes;
  return answer;
}

}  // namespace app
