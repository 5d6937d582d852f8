#include "app/core/translation/text/script_counts.h"

#include <QHash>
#include <QStringView>

#include <algorithm>

#include "app/core/translation/text/translation_languages.h"

namespace app {

ScriptCounts countScripts(const QString& text) {
  ScriptCounts counts;
  for (const char32_t c : QStringView(text).toUcs4()) {
    if (c >= 0x4E00 && c <= 0x9FFF) ++counts.han;
    else if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF)) ++counts.kana;
    else if ((c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF)) ++counts.hangul;
    else if (c >= 0x0600 && c <= 0x06FF) ++counts.arabic;
    else if (c >= 0x0E00 && c <= 0x0E7F) ++counts.thai;
    else if (c >= 0x0400 && c <= 0x052F) ++counts.cyrillic;
    else if (c >= 0x0900 && c <= 0x097F) ++counts.devanagari;
    else if (c >= 0x0980 && c <= 0x09FF) ++counts.bengali;
    else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0x24F)) ++counts.latin;
  }
  return counts;
}

std::optional<QString> canonicalTargetLanguage(const QString& language) {
  static const QHash<QString, QString> aliases = [] {
    const std::pair<const char*, const char*> rows[] = {
        {"zh-Hans", "zh|zh-cn|zh-hans|zh-sg|chinese|chinese (simplified)|中文|简体中文"},
        {"zh-Hant", "zh-tw|zh-hant|chinese (traditional)|繁體中文|繁体中文"},
        {"en", "en|english|英文|英语"},
        {"hi", "hi|hindi|印地语"},
        {"es", "es|spanish|español|西班牙语"},
        {"ar", "ar|arabic|العربية|阿拉伯语"},
        {"bn", "bn|bengali|বাংলা|孟加拉语"},
        {"fr", "fr|french|français|法语"},
        {"ru", "ru|russian|русский|俄语"},
        {"pt", "pt|portuguese|português|葡萄牙语"},
        {"ur", "ur|urdu|اردو|乌尔都语"},
        {"de", "de|german|deutsch|德语"},
        {"ja", "ja|japanese|日本語|日文|日语"},
        {"ko", "ko|korean|한국어|韩文|韩语"},
        {"th", "th|thai|ไทย|泰文|泰语"},
        {"ms", "ms|malay|melayu|马来文|马来语"},
    };
    QHash<QString, QString> table;
    for (const auto& [code, names] : rows) {
      for (const QString& alias : QString::fromUtf8(names).split(QLatin1Char('|')))
        table.insert(alias, QString::fromLatin1(code));
    }
    return table;
  }();
  const QString lowered = language.trimmed().toLower();
  if (lowered.isEmpty()) return std::nullopt;
  if (const auto it = aliases.constFind(lowered); it != aliases.constEnd()) return *it;
  const qsizetype dash = lowered.indexOf(QLatin1Char('-'));
  const qsizetype underscore = lowered.indexOf(QLatin1Char('_'));
  const qsizetype cut = dash < 0 ? underscore : (underscore < 0 ? dash : std::min(dash, underscore));
  if (cut >= 0) {
    if (const auto it = aliases.constFind(lowered.left(cut)); it != aliases.constEnd()) return *it;
  }
  return std::nullopt;
}

bool scriptContradictsTargetLanguage(const QString& targetLanguage, const QString& output) {
  const auto target = canonicalTargetLanguage(targetLanguage);
  if (!target) return false;
  const ScriptCounts c = countScripts(output);
  if (c.total() < 12) return false;
  const auto dominant = [&](qint64 others) { return others >= 12 && c.ratioOf(others) >= 0.6; };
  const QString& t = *target;
  if (t == QLatin1String("ja")) return c.kana == 0 && c.ratioOf(c.han) >= 0.6;
  if (t == QLatin1String("ko")) return c.hangul == 0;
  if (t == QLatin1String("th")) return c.thai == 0;
  if (t == QLatin1String("zh-Hans") || t == QLatin1String("zh-Hant"))
    return c.han == 0 && dominant(c.kana + c.hangul + c.arabic + c.thai + c.cyrillic + c.devanagari + c.bengali);
  if (t == QLatin1String("ar") || t == QLatin1String("ur")) return c.arabic == 0;
  if (t == QLatin1String("hi")) return c.devanagari == 0;
  if (t == QLatin1String("bn")) return c.bengali == 0;
  if (t == QLatin1String("ru")) return c.cyrillic == 0;
  if (TranslationLanguages::isLatinScript(t)) return c.latin == 0 && dominant(c.nonLatin());
  return false;
}

}  // namespace app
