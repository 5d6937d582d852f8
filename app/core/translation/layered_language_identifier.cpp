#include "app/core/translation/layered_language_identifier.h"

#include <cmath>

#include "app/core/translation/script_detection.h"
#include "app/core/translation/translation_languages.h"

namespace app {

LanguageDetectionResult LayeredLanguageIdentifier::detect(const QString& text) const {
  const QString trimmed = text.trimmed();
  const QString stripped = stripNonLinguisticTokens(trimmed);
  const LanguageScriptCounts counts = languageScriptCounts(stripped);
  const LanguageDetectionResult byScript = detectByScriptCounts(trimmed, counts);
  if (byScript.reliable) return byScript;
  const auto unreliable = LanguageDetectionResult::unreliable(LanguageDetectionMethod::compactClassifier);
  if (counts.total() <= 1 || !classifier_) return unreliable;
  CompactClassification verdict;
  try {
    verdict = classifier_->classify(stripped);
  } catch (...) {
    // A failing classifier only means the language stays unknown.
    return unreliable;
  }
  if (!verdict.code || !TranslationLanguages::isSupportedCode(verdict.code)) return unreliable;
  if (!std::isfinite(verdict.confidence) || verdict.confidence < 0.8) return unreliable;
  const bool enoughLetters = TranslationLanguages::isLatinScript(*verdict.code)
                                 ? counts.latin >= 20
                                 : counts.scriptFamilyLetters(*verdict.code) >= 2;
  if (!enoughLetters) return unreliable;
  return {true, verdict.code, verdict.confidence, LanguageDetectionMethod::compactClassifier};
}

}  // namespace app
