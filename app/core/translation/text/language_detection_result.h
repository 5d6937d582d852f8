#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace app {

enum class LanguageDetectionMethod { unicodeScript, compactClassifier, manual };

QString languageDetectionMethodName(LanguageDetectionMethod method);
// The shortest decimal that reads back to the same double, with at least one decimal ("0.0", "0.99").
QString shortestDecimalText(double value);

// The language of a text and whether callers may act on it.
struct LanguageDetectionResult {
  bool reliable = false;
  std::optional<QString> language;
  double confidence = 0.0;
  LanguageDetectionMethod method = LanguageDetectionMethod::unicodeScript;

  static LanguageDetectionResult unreliable(LanguageDetectionMethod method) { return {false, std::nullopt, 0.0, method}; }

  bool operator==(const LanguageDetectionResult&) const = default;
  // "LanguageDetectionResult(language: en, confidence: 0.99, method: compactClassifier, reliable: true)".
  QString toString() const;
};

// Combines language, confidence, method and reliability, in that order; equal results hash alike
// (0.0 and -0.0 compare equal, so both hash as 0.0).
inline size_t qHash(const LanguageDetectionResult& result, size_t seed = 0) noexcept {
  return qHashMulti(seed, result.language.value_or(QString()), result.confidence == 0.0 ? 0.0 : result.confidence,
                    static_cast<int>(result.method), result.reliable);
}

}  // namespace app

template <>
struct std::hash<app::LanguageDetectionResult> {
  size_t operator()(const app::LanguageDetectionResult& result) const noexcept { return app::qHash(result); }
};
