#pragma once

#include <optional>

#include "app/core/translation/text/language_detection_result.h"
#include "app/core/translation/text/text_language_statistics.h"
#include "app/core/translation/text/translation_failure.h"
#include "app/core/translation/text/translation_provenance.h"
#include "common/json.h"

namespace app {

// The reply maps of the translation service's text values.

// {"ok": false, "code", "error", ["sourceLanguageDetection"], sixteen empty provenance keys}.
common::Json encodeTranslationFailure(const TranslationFailure& failure,
                                      const std::optional<LanguageDetectionResult>& sourceLanguageDetection = std::nullopt);
// {"language", "confidence", "method", "reliable"}.
common::Json encodeLanguageDetection(const LanguageDetectionResult& detection);
// All sixteen provenance keys in wire order, nulls included; the pack keys are always null and the
// model aliases repeat the effective model fields.
common::Json encodeTranslationProvenance(const TranslationProvenance& provenance);
// Appends the sixteen keys to an object map.
void writeTranslationProvenance(const TranslationProvenance& provenance, common::Json& object);
// [{code, label, count}, ...]
common::Json encodeTextLanguageStatistics(const TextLanguageStatistics& statistics);

}  // namespace app
