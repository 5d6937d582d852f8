#pragma once
// The typed halves of the colour palette's messages, and their codecs.

#include <QList>

#include <optional>

#include "app/core/annotation/color_sample.h"
#include "common/json.h"

namespace app {

// "colorPalette.pinChanged": the palette window's pin, as the user set it.
struct ColorPalettePinRequest {
  std::optional<bool> pinned;  // none: "pinned" is no boolean, and nothing changes
};

// "colorPalette.setSampling": whether the palette shows a running pick.
struct ColorPaletteSamplingRequest {
  bool sampling = false;  // only the literal true
};

// "colorPalette.addSample": a picked colour for the palette.
struct ColorPaletteSampleRequest {
  std::optional<ColorSample> sample;  // none: "sample" is no map, and nothing is added
};

// "colorPalette.listSamples": the palette's colours in its order.
struct ColorSampleList {
  QList<ColorSample> samples;
};

ColorPalettePinRequest decodeColorPalettePinRequest(const common::Json& payload);
common::Json encodeColorPalettePinRequest(const ColorPalettePinRequest& request);
ColorPaletteSamplingRequest decodeColorPaletteSamplingRequest(const common::Json& payload);
common::Json encodeColorPaletteSamplingRequest(const ColorPaletteSamplingRequest& request);
// A "sample" map that does not read as one throws ColorSampleFormatError.
ColorPaletteSampleRequest decodeColorPaletteSampleRequest(const common::Json& payload);
common::Json encodeColorPaletteSampleRequest(const ColorPaletteSampleRequest& request);
// A reply that is no list reads as no colours, entries that are no map are skipped; a map that
// does not read as a sample throws ColorSampleFormatError.
ColorSampleList decodeColorSampleList(const common::Json& reply);
common::Json encodeColorSampleList(const ColorSampleList& list);

}  // namespace app
