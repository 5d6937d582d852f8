#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace app {

struct TranslationDirection {
  QString source;
  QString target;

  QString id() const { return source + QLatin1Char('-') + target; }
  // "TranslationDirection(zh-Hans-en)".
  QString toString() const { return QStringLiteral("TranslationDirection(") + id() + QLatin1Char(')'); }
  bool operator==(const TranslationDirection&) const = default;
};

struct TranslationPair {
  QString sourceLabel;
  QString targetLabel;
  bool operator==(const TranslationPair&) const = default;
};

// The 22 product directions: Simplified Chinese to each other product language, then back.
class TranslationDirections {
 public:
  static const std::vector<TranslationDirection>& all();
  static std::optional<TranslationDirection> find(const QString& source, const QString& target);
  static bool isSupportedPair(const QString& source, const QString& target);
  // True when the code is the source or target of any product direction.
  static bool touches(const QString& code);
  // One labelled pair per direction, in the order of all().
  static std::vector<TranslationPair> pairs();
};

// The legacy fallback models of the two Chinese-English directions.
class TranslationFallbackPolicy {
 public:
  static std::optional<QString> modelIdFor(const QString& source, const QString& target);
};

}  // namespace app
