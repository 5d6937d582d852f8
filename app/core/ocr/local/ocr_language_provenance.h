#pragma once

#include <QString>

#include "common/json.h"

namespace app {

// The language fields of a recognition reply: {detectedLanguage, languageConfidence,
// languageDetectionMethod, languageReliable}. Decided by the Unicode scripts of the trimmed
// text; the empty text gives no language.
common::Json ocrLanguageProvenance(const QString& text);

// Characters per language code by script, as a list of {code, label, count} in first-seen
// order. Ideographs count as Japanese when the text holds kana; Latin letters count as "en".
common::Json ocrLanguageBreakdown(const QString& text);

}  // namespace app
