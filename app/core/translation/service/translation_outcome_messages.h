#pragma once

#include "app/core/translation/service/translation_outcome.h"
#include "common/json.h"

namespace app {

// The reply map of a translation request, with the keys in the order of its path.
common::Json encodeTranslationOutcome(const TranslationOutcome& outcome);

}  // namespace app
