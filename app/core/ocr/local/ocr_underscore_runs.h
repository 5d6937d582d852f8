#pragma once

#include "app/core/ocr/local/ocr_ctc.h"

namespace app {

// Underscores side by side join into one stroke, which the recogniser reads as one long "_"
// ("__name__" comes out "_name_"). A run of the underscore lasting n character advances of its line
// (the median distance between neighbouring characters' steps) stands for n underscores.
OcrDecoded withUnderscoreRuns(OcrDecoded decoded);

}  // namespace app
