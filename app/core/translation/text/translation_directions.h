#pragma once

#include <QHashFunctions>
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

// Combines both codes, so directions can key hash containers.
inline size_t qHash(const TranslationDirection& direction, size_t seed = 0) noexcept {
  return qHashMulti(seed, direction.source, direction.target);
}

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

template <>
struct std::hash<app::TranslationDirection> {
  size_t operator()(const app::TranslationDirection& direction) const noexcept { return app::qHash(direction); }
};
