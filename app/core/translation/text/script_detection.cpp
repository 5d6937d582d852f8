#include "app/core/translation/text/script_detection.h"

#include <QRegularExpression>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "common/js_regex.h"

namespace app {

namespace {

using Ranges = std::initializer_list<std::pair<char32_t, char32_t>>;

bool within(char32_t c, Ranges ranges) {
  return std::any_of(ranges.begin(), ranges.end(), [c](const auto& r) { return c >= r.first && c <= r.second; });
}

}  // namespace

qint64 LanguageScriptCounts::scriptFamilyLetters(const QString& code) const {
  if (code == QLatin1String("zh-Hans") || code == QLatin1String("zh-Hant")) return han;
  if (code == QLatin1String("hi")) return devanagari;
  if (code == QLatin1String("bn")) return bengali;
  if (code == QLatin1String("ru")) return cyrillic;
  if (code == QLatin1String("ar") || code == QLatin1String("ur")) return arabic;
  return latin;
}

LanguageScriptCounts languageScriptCounts(const QString& text) {
  LanguageScriptCounts c;
  for (const char32_t u : QStringView(text).toUcs4()) {
    if (u < 0x80) {
      if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) ++c.latin;
    } else if (within(u, {{0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}})) {
      ++c.han;
    } else if (within(u, {{0x3041, 0x3096}, {0x309D, 0x309F}, {0x30A1, 0x30FA}, {0x30FC, 0x30FF}, {0x31F0, 0x31FF},
                          {0xFF66, 0xFF9D}})) {
      ++c.kana;
    } else if (within(u, {{0x1100, 0x11FF}, {0x3130, 0x318F}, {0xA960, 0xA97F}, {0xAC00, 0xD7A3}, {0xD7B0, 0xD7FF}})) {
      ++c.hangul;
    } else if (within(u, {{0x0620, 0x065F}, {0x066E, 0x06D3}, {0x06D5, 0x06D5}, {0x06E5, 0x06E6}, {0x06EE, 0x06EF},
                          {0x06FA, 0x06FF}, {0x0750, 0x077F}, {0x08A0, 0x08FF}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF}})) {
      ++c.arabic;
    } else if (within(u, {{0x0E01, 0x0E3A}, {0x0E40, 0x0E4E}})) {
      ++c.thai;
    } else if (within(u, {{0x0900, 0x097F}, {0xA8E0, 0xA8FF}})) {
      ++c.devanagari;
    } else if (within(u, {{0x0980, 0x09FF}})) {
      ++c.bengali;
    } else if (within(u, {{0x0400, 0x052F}, {0x2DE0, 0x2DFF}, {0xA640, 0xA69F}})) {
      ++c.cyrillic;
    } else if (within(u, {{0x00C0, 0x024F}, {0x1E00, 0x1EFF}, {0x2C60, 0x2C7F}, {0xA720, 0xA7FF}, {0xFB00, 0xFB06},
                          {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A}})) {
      ++c.latin;
    }
  }
  return c;
}

QString stripNonLinguisticTokens(const QString& text) {
  using common::jsRegex;
  // Each pattern with a literal it cannot match without, so a pass over a text that lacks it is
  // skipped; the patterns run in order on the result of the previous one.
  static const QRegularExpression url = jsRegex(QStringLiteral("(?:[A-Za-z][A-Za-z0-9+.\\-]*://|www\\.)\\S+"));
  static const QRegularExpression email = jsRegex(QStringLiteral("[\\w.+\\-]+@[\\w\\-]+(?:\\.[\\w\\-]+)+"));
  static const QRegularExpression windowsPath = jsRegex(QStringLiteral("(?:[A-Za-z]:\\\\|\\\\\\\\)[^\\s]*"));
  static const QRegularExpression unixPath = jsRegex(QStringLiteral("(?:/[\\w.\\-]+){2,}/?"));
  static const QRegularExpression number = jsRegex(QStringLiteral("[+\\-]?\\d[\\d.,:_/\\-]*\\d|[+\\-]?\\d"));
  static const QString currencySigns = QString::fromUtf8("¥$€£₩￥");
  const QString blank = QStringLiteral(" ");
  QString result = text;
  if (result.contains(QLatin1String("://")) || result.contains(QLatin1String("www."))) result.replace(url, blank);
  if (result.contains(QLatin1Char('@'))) result.replace(email, blank);
  if (result.contains(QLatin1Char('\\'))) result.replace(windowsPath, blank);
  if (result.contains(QLatin1Char('/'))) result.replace(unixPath, blank);
  if (std::any_of(result.cbegin(), result.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
    result.replace(number, blank);
  for (const QChar sign : currencySigns) result.replace(sign, QLatin1Char(' '));
  static const QRegularExpression codeSymbol = jsRegex(QStringLiteral("[<>(){}\\[\\]_=;|\\\\`~^$#@]"));
  static const QRegularExpression whitespace = jsRegex(QStringLiteral("\\s+"));
  if (!codeSymbol.match(result).hasMatch()) return result;
  QStringList kept;
  for (const QString& piece : result.split(whitespace, Qt::SkipEmptyParts)) {
    if (!codeSymbol.match(piece).hasMatch()) kept << piece;
  }
  return kept.join(QLatin1Char(' '));
}

bool hasUrduEvidence(const QString& text) {
  static const QString letters = QString::fromUtf8("\u0679\u0688\u0691\u06BA\u06BE\u06C1\u06D2");
  return std::any_of(text.begin(), text.end(), [](QChar c) { return letters.contains(c); });
}

bool hasTraditionalChineseEvidence(const QString& text) {
  static const QString traditional = QString::fromUtf8("體國學門這個為與發見說語時來後開關電腦臺灣專業標題簡單網頁");
  static const QString simplified = QString::fromUtf8("体国学门这个为与发见说语时来后开关电脑台湾专业标题简单网页");
  qsizetype traditionalCount = 0;
  qsizetype simplifiedCount = 0;
  // Every evidence character is in the basic plane, so code units are code points here.
  for (const QChar c : text) {
    traditionalCount += traditional.contains(c) ? 1 : 0;
    simplifiedCount += simplified.contains(c) ? 1 : 0;
  }
  return traditionalCount > simplifiedCount;
}

LanguageDetectionResult detectByScript(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return LanguageDetectionResult::unreliable(LanguageDetectionMethod::unicodeScript);
  return detectByScriptCounts(trimmed, languageScriptCounts(stripNonLinguisticTokens(trimmed)));
}

LanguageDetectionResult detectByScriptCounts(const QString& trimmed, const LanguageScriptCounts& c) {
  const auto unreliable = LanguageDetectionResult::unreliable(LanguageDetectionMethod::unicodeScript);
  if (trimmed.isEmpty()) return unreliable;
  const qint64 total = c.total();
  if (total <= 1) return unreliable;
  const auto share = [total](qint64 count) { return double(count) / double(total); };
  const auto decided = [](const char* code, double confidence) {
    return LanguageDetectionResult{true, QString::fromLatin1(code), confidence, LanguageDetectionMethod::unicodeScript};
  };
  if (share(c.devanagari) >= 0.6) return decided("hi", 0.99);
  if (share(c.bengali) >= 0.6) return decided("bn", 0.99);
  if (share(c.cyrillic) >= 0.6) return decided("ru", 0.99);
  if (share(c.arabic) >= 0.6) return decided(hasUrduEvidence(trimmed) ? "ur" : "ar", 0.99);
  if (share(c.han) >= 0.8 && c.kana == 0)
    return decided(hasTraditionalChineseEvidence(trimmed) ? "zh-Hant" : "zh-Hans", 0.98);
  return unreliable;
}

}  // namespace app
