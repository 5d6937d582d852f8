#pragma once

#include <QList>

#include "app/core/annotation/color_sample.h"
#include "common/json.h"

// A colour sample's map, as the colour picker stores it and its windows exchange it.
namespace app {

// Throws ColorSampleFormatError on a missing or mistyped key or an unreadable date.
ColorSample colorSampleFromJson(const common::Json& map);
common::Json colorSampleJson(const ColorSample& sample);
// The JSON list of the samples' maps.
common::Json colorSampleListJson(const QList<ColorSample>& samples);

}  // namespace app
