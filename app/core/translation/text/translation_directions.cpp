#include "app/core/translation/text/translation_directions.h"

#include <algorithm>

#include "app/core/translation/text/translation_languages.h"

namespace app {

const std::vector<TranslationDirection>& TranslationDirections::all() {
  static const std::vector<TranslationDirection> directions = [] {
    const QString chinese = QStringLiteral("zh-Hans");
    const QStringList others = TranslationLanguages::productCodes().mid(1);
    std::vector<TranslationDirection> list;
    for (const QString& other : others) list.push_back({chinese, other});
    for (const QString& other : others) list.push_back({other, chinese});
    return list;
  }();
  return directions;
}

std::optional<TranslationDirection> TranslationDirections::find(const QString& source, const QString& target) {
  const auto& list = all();
  const auto it = std::find(list.begin(), list.end(), TranslationDirection{source, target});
  if (it == list.end()) return std::nullopt;
  return *it;
}

bool TranslationDirections::isSupportedPair(const QString& source, const QString& target) {
  return find(source, target).has_value();
}

bool TranslationDirections::touches(const QString& code) {
  const auto& list = all();
  return std::any_of(list.begin(), list.end(),
                     [&](const TranslationDirection& d) { return d.source == code || d.target == code; });
}

std::vector<TranslationPair> TranslationDirections::pairs() {
  std::vector<TranslationPair> list;
  for (const TranslationDirection& d : all())
    list.push_back({TranslationLanguages::labelFor(d.source), TranslationLanguages::labelFor(d.target)});
  return list;
}

std::optional<QString> TranslationFallbackPolicy::modelIdFor(const QString& source, const QString& target) {
  const QString key =
      TranslationLanguages::canonicalizeLegacyCode(source) + QLatin1Char('-') + TranslationLanguages::canonicalizeLegacyCode(target);
  if (key == QLatin1String("zh-Hans-en")) return QStringLiteral("translation/opus-mt-zh-en");
  if (key == QLatin1String("en-zh-Hans")) return QStringLiteral("translation/opus-mt-en-zh");
  return std::nullopt;
}

}  // namespace app
