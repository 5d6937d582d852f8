#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "app/core/agent/tools/image_color_agent_service.h"
#include "common/json.h"

namespace app {

// color.extract's and color.export's arguments and answers, shared with the colour steps of
// batches.

// The schema of a list of {"x", "y"} pixel points.
common::Json colorPointsSchema();
// The points argument (null when absent): absent gives an empty list; none when it is not a list of
// maps whose "x" and "y" are numbers or integer texts.
std::optional<std::vector<ColorPoint>> decodeColorPoints(const common::Json* points);

// The arguments of one colour call.
struct AiAgentColorArguments {
  QString imagePath;
  std::optional<QString> outputPath;  // color.export only
  ColorSampling sampling;
  QString format;  // "json" when not given
  bool overwrite = false;
};
// The arguments read, or an AiAgentToolFailure "invalidArguments" with the text the model is told.
AiAgentColorArguments decodeColorArguments(const common::Json& arguments, bool exports);

// The answers: {"argb", "hex", "hexa", "rgb", "hsl", "hsv", "pixelX", "pixelY"} per sample;
// {"ok": true, "sourcePath", "width", "height", "samples"}, for an export with "path", "format"
// and "bytes" after them.
common::Json encodeColorSamples(const std::vector<SampledColor>& samples);
common::Json encodeColorExtraction(const ColorExtraction& extraction);
common::Json encodeColorPaletteExport(const ColorPaletteExport& palette);

}  // namespace app
