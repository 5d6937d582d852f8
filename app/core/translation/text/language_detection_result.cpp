#include "app/core/translation/text/language_detection_result.h"

#include <array>
#include <charconv>

namespace app {

QString languageDetectionMethodName(LanguageDetectionMethod method) {
  static constexpr std::array<const char*, 3> names{"unicodeScript", "compactClassifier", "manual"};
  return QString::fromLatin1(names[static_cast<std::size_t>(method)]);
}

QString shortestDecimalText(double value) {
  std::array<char, 32> buffer{};
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
  QString number = QString::fromLatin1(buffer.data(), end - buffer.data());
  if (!number.contains(QLatin1Char('.')) && !number.contains(QLatin1Char('e'))) number += QStringLiteral(".0");
  return number;
}

QString LanguageDetectionResult::toString() const {
  const QString number = shortestDecimalText(confidence);
  return QStringLiteral("LanguageDetectionResult(language: %1, confidence: %2, method: %3, reliable: %4)")
      .arg(language.value_or(QStringLiteral("undetermined")), number, languageDetectionMethodName(method),
           reliable ? QStringLiteral("true") : QStringLiteral("false"));
}

}  // namespace app
