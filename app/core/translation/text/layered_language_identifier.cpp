#include "app/core/translation/text/layered_language_identifier.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <cmath>

#include "app/core/translation/text/script_detection.h"
#include "app/core/translation/text/translation_languages.h"
#include "app/core/translation/text/translation_off_thread.h"

namespace app {

QCoro::Task<CompactClassification> CompactLanguageClassifier::classify(QString text) const {
  co_return classifySync(text);
}

QCoro::Task<LanguageDetectionResult> LayeredLanguageIdentifier::detect(QString text) const {
  if (!isHeavyTextWork(text.size())) co_return detectSync(text);
  // Started outside the co_await expression: GCC 12 destroys a closure that is a temporary of one twice.
  QFuture<LanguageDetectionResult> future =
      QtConcurrent::run([identifier = *this, text] { return identifier.detectSync(text); });
  co_return co_await future;
}

LanguageDetectionResult LayeredLanguageIdentifier::detectSync(const QString& text) const {
  const QString trimmed = text.trimmed();
  const QString stripped = stripNonLinguisticTokens(trimmed);
  const LanguageScriptCounts counts = languageScriptCounts(stripped);
  const LanguageDetectionResult byScript = detectByScriptCounts(trimmed, counts);
  if (byScript.reliable) return byScript;
  const auto unreliable = LanguageDetectionResult::unreliable(LanguageDetectionMethod::compactClassifier);
  if (counts.total() <= 1 || !classifier_) return unreliable;
  CompactClassification verdict;
  try {
    verdict = classifier_->classifySync(stripped);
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
