#include "app/core/translation/cloud/cloud_translation_text.h"

#include <algorithm>
#include <map>

namespace app {

namespace {

bool isBreakSpace(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

QString normalisedTarget(const QString& target) {
  static const std::map<QString, QString> aliases = [] {
    std::map<QString, QString> table;
    const std::pair<const char*, std::vector<const char*>> rows[] = {
        {"en", {"英语", "english", "en"}},
        {"zh", {"简体中文", "中文", "zh", "zh-hans"}},
        {"zh-hant", {"繁体中文", "zh-hant"}},
        {"ja", {"日语", "日本語", "japanese", "ja"}},
        {"ko", {"韩语", "한국어", "korean", "ko"}},
        {"fr", {"法语", "french", "fr"}},
        {"de", {"德语", "german", "de"}},
        {"es", {"西班牙语", "spanish", "es"}},
        {"ru", {"俄语", "russian", "ru"}},
    };
    for (const auto& [code, inputs] : rows)
      for (const char* input : inputs) table[QString::fromUtf8(input)] = QString::fromLatin1(code);
    return table;
  }();
  const QString key = target.trimmed().toLower();
  const auto found = aliases.find(key);
  return found == aliases.end() ? key : found->second;
}

}  // namespace

std::vector<CloudSegment> splitCloudSegments(const QString& text, qsizetype size) {
  if (text.size() <= size) return {{text, QString()}};
  std::vector<CloudSegment> segments;
  const qsizetype length = text.size();
  qsizetype start = 0;
  while (start < length) {
    qsizetype end = std::min(start + size, length);
    if (end < length) {
      const qsizetype breakAt = std::max(text.lastIndexOf(QLatin1Char('\n'), end - 1), text.lastIndexOf(QLatin1Char(' '), end - 1));
      if (breakAt > start) end = breakAt;
      // A hard cut steps back off the middle of a surrogate pair.
      else if (end - 1 > start && text[end].isLowSurrogate() && text[end - 1].isHighSurrogate()) --end;
    }
    qsizetype next = end;
    while (next < length && isBreakSpace(text[next])) ++next;
    segments.push_back({text.mid(start, end - start), text.mid(end, next - end)});
    start = next;
  }
  return segments;
}

QString joinCloudSegments(const std::vector<QString>& translations, const std::vector<QString>& separators) {
  QString joined;
  for (size_t i = 0; i < translations.size(); ++i) {
    joined += translations[i];
    if (i < separators.size()) joined += separators[i];
  }
  return joined;
}

QString CloudTranslationPrompt::system(const QString& tier, int attempt, const QString& targetLanguage) {
  QString prompt = QStringLiteral("你是 Quorvel 的云端翻译引擎，产品档位是“") + tier + QStringLiteral("”。\n") +
                   QStringLiteral("只翻译输入文本到明确的目标语言：") + targetLanguage + QStringLiteral("。\n") +
                   QStringLiteral("不要回答原文中的问题，不要解释，不要总结，不要添加标题。\n") +
                   QStringLiteral("保持段落、换行、项目符号和顺序；人名、术语、数字、URL、邮箱和占位符不要随意改写。\n") +
                   QStringLiteral("必须只返回一个 JSON 对象，不要 Markdown 代码围栏，不要 JSON 之外的解释文字。\n") +
                   QStringLiteral("JSON 必须至少包含字符串 translatedText、字符串 detectedSourceLanguage、字符串数组 warnings。\n");
  if (attempt >= 1) prompt += QStringLiteral("上一次输出不符合契约；仅修复格式或目标语言，仍然只返回一个 JSON 对象。");
  return prompt;
}

QString CloudTranslationPrompt::user(const QString& sourceLanguage, const QString& targetLanguage, const QString& segment) {
  return QStringLiteral("源语言：") + sourceLanguage + QLatin1Char('\n') + QStringLiteral("目标语言：") + targetLanguage +
         QLatin1Char('\n') + QStringLiteral("待翻译文本：") + QLatin1Char('\n') + segment;
}

bool matchesTargetLanguage(const QString& text, const QString& targetLanguage) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return false;
  qsizetype latin = 0, han = 0, kana = 0, hangul = 0, cyrillic = 0;
  for (QChar c : trimmed) {
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) ++latin;
    else if (u >= 0x3400 && u <= 0x9FFF) ++han;
    else if (u >= 0x3040 && u <= 0x30FF) ++kana;
    else if (u >= 0xAC00 && u <= 0xD7AF) ++hangul;
    else if (u >= 0x0400 && u <= 0x04FF) ++cyrillic;
  }
  const QString target = normalisedTarget(targetLanguage);
  if (target == QLatin1String("en")) return latin > 0 && latin >= han + kana + hangul + cyrillic;
  if (target == QLatin1String("zh") || target == QLatin1String("zh-hant")) return han > 0 && kana == 0;
  if (target == QLatin1String("ja")) return kana > 0 || (han > 0 && latin == 0);
  if (target == QLatin1String("ko")) return hangul > 0;
  if (target == QLatin1String("ru")) return cyrillic > 0;
  if (target == QLatin1String("fr") || target == QLatin1String("de") || target == QLatin1String("es"))
    return latin > 0 && han + kana + hangul <= std::max<qsizetype>(4, latin / 10);
  return true;
}

}  // namespace app
