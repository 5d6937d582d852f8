#include "app/core/translation/text/translation_languages.h"

#include <array>
#include <utility>

namespace app {

namespace {

struct Named {
  const char* name;
  const char* code;
};

constexpr std::array<Named, 12> kLabels{{{"简体中文", "zh-Hans"},
                                         {"繁体中文", "zh-Hant"},
                                         {"英语", "en"},
                                         {"印地语", "hi"},
                                         {"西班牙语", "es"},
                                         {"阿拉伯语", "ar"},
                                         {"孟加拉语", "bn"},
                                         {"法语", "fr"},
                                         {"俄语", "ru"},
                                         {"葡萄牙语", "pt"},
                                         {"乌尔都语", "ur"},
                                         {"德语", "de"}}};

constexpr std::array<Named, 9> kAliases{{{"中文", "zh-Hans"},
                                         {"English", "en"},
                                         {"Français", "fr"},
                                         {"Português", "pt"},
                                         {"العربية", "ar"},
                                         {"日本語", "ja"},
                                         {"한국어", "ko"},
                                         {"ไทย", "th"},
                                         {"Melayu", "ms"}}};

}  // namespace

const QStringList& TranslationLanguages::productCodes() {
  static const QStringList codes = [] {
    QStringList list;
    for (const Named& row : kLabels) list << QString::fromLatin1(row.code);
    return list;
  }();
  return codes;
}

std::optional<QString> TranslationLanguages::codeForLabel(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  if (productCodes().contains(trimmed)) return trimmed;
  for (const Named& alias : kAliases) {
    if (trimmed == QString::fromUtf8(alias.name)) return QString::fromLatin1(alias.code);
  }
  for (const Named& row : kLabels) {
    if (trimmed == QString::fromUtf8(row.name)) return QString::fromLatin1(row.code);
  }
  return std::nullopt;
}

QString TranslationLanguages::canonicalizeLegacyCode(const QString& code) {
  return code == QLatin1String("zh") ? QStringLiteral("zh-Hans") : code;
}

bool TranslationLanguages::isSupportedCode(const std::optional<QString>& code) {
  return code && productCodes().contains(*code);
}

QString TranslationLanguages::labelFor(const QString& code) {
  for (const Named& row : kLabels) {
    if (code == QLatin1String(row.code)) return QString::fromUtf8(row.name);
  }
  return code;
}

bool TranslationLanguages::isLatinScript(const QString& code) {
  static const QStringList latin{"en", "es", "fr", "pt", "de"};
  return latin.contains(code);
}

}  // namespace app
