#pragma once

#include <optional>

#include "app/core/translation/text/translation_failure.h"
#include "common/json.h"

namespace app {

// The reply maps of the translation service.
struct TranslationResponse {
  // {"ok": false, "code", "error", ["sourceLanguageDetection"], sixteen empty provenance keys}.
  static common::Json failure(const TranslationFailure& failure,
                              const std::optional<common::Json>& sourceLanguageDetection = std::nullopt);
};

}  // namespace app
