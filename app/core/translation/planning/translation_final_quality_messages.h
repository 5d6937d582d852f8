#pragma once

#include "app/core/translation/planning/translation_final_quality_gate.h"
#include "common/json.h"

namespace app {

// The "finalQualityGate" map of a translation reply: keys in the order of the timing ledger, with
// "elapsedMs" after "duplicateOverlapDetected".
common::Json encodeTranslationFinalQuality(const TranslationFinalQualityResult& result);

}  // namespace app
