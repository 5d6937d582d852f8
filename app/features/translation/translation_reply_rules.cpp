#include "app/features/translation/translation_reply_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <utility>

#include "app/core/translation/text/translation_languages.h"
#include "app/core/translation/planning/translation_source_tokens.h"

namespace app {

QString qualityFailureMessage(const std::optional<QString>& reason, const QString& fallback) {
  static const std::array<std::pair<const char*, const char*>, 7> messages{{
      {"protectedTokenChanged", "译文未保留链接、邮箱或占位符等关键记号，请重试。"},
      {"promptLeak", "模型返回了提示词内容，请重试。"},
      {"repeatedOutput", "模型输出出现重复内容，请重试。"},
      {"truncated", "译文被长度限制截断，请重试。"},
      {"wrongTargetLanguage", "译文语言方向不正确，请重试。"},
      {"abnormalLength", "译文长度异常，请重试。"},
      {"emptyOutput", "模型没有生成译文，请重试。"},
  }};
  if (reason)
    for (const auto& [code, message] : messages)
      if (*reason == QLatin1String(code)) return QString::fromUtf8(message);
  return fallback;
}

QString translationFailureMessage(const TranslationReply& reply, const QString& fallback) {
  const QString errorOrFallback = reply.error && !reply.error->isEmpty() ? *reply.error : fallback;
  return qualityFailureMessage(reply.qualityFailureReason, errorOrFallback);
}

std::optional<QString> firstString(const std::optional<QString>& a, const std::optional<QString>& b) {
  for (const std::optional<QString>* value : {&a, &b})
    if (*value && !(*value)->isEmpty()) return **value;
  return std::nullopt;
}

QString trimmedReplyText(const TranslationReply& reply) { return reply.text ? reply.text->trimmed() : QString(); }

TranslationReply failedTranslationReply(QString code, std::optional<QString> error) {
  TranslationReply reply;
  reply.code = std::move(code);
  reply.error = std::move(error);
  return reply;
}

std::optional<QString> segmentStopReason(const TranslationReply& reply) {
  if (reply.stopReason && !reply.stopReason->isEmpty()) return reply.stopReason;
  if (reply.timing && reply.timing->stopReason && !reply.timing->stopReason->isEmpty()) return reply.timing->stopReason;
  return std::nullopt;
}

bool isTruncatedSegmentResult(const TranslationReply& reply) {
  if (reply.qualityFailureReason == QStringLiteral("truncated") || reply.code == QStringLiteral("token_limit") ||
      reply.code == QStringLiteral("truncated") || reply.reachedTokenLimit || reply.stopReason == QStringLiteral("token_limit"))
    return true;
  return reply.timing && (reply.timing->reachedTokenLimit || reply.timing->stopReason == QStringLiteral("token_limit"));
}

bool isSourceTokenLimitFailure(const TranslationReply& reply) {
  return reply.failureCode == QStringLiteral("sourceTokenLimitExceeded") ||
         reply.code == QStringLiteral("sourceTokenLimitExceeded");
}

QString joinRetryTranslations(const QStringList& parts, const QString& target) {
  if (parts.size() < 2) return parts.join(QString());
  static const QRegularExpression endsOpen(QStringLiteral("[\\s.,!?;:，。！？；：]$"));
  static const QRegularExpression startsWithMark(QStringLiteral("^[.,!?;:，。！？；：]"));
  const QString& first = parts[0];
  const QString& second = parts[1];
  const bool tight = first.endsWith(QLatin1Char('\n')) || second.startsWith(QLatin1Char('\n')) ||
                     target.startsWith(QStringLiteral("zh")) || endsOpen.match(first).hasMatch() ||
                     startsWithMark.match(second).hasMatch();
  return parts.join(tight ? QString() : QStringLiteral(" "));
}

bool looksLikeChineseWebNovel(const QString& text) {
  static const std::array<const char*, 11> markers{"系统", "词条", "天赋", "强者", "高武", "穿越",
                                                   "修炼", "灵气", "境界", "种族特质", "系统积分"};
  int found = 0;
  for (const char* marker : markers)
    if (text.contains(QString::fromUtf8(marker)) && ++found >= 2) return true;
  return false;
}

TranslationContext initialTranslationContext(const QString& source, const QString& sourceText, const QString& target) {
  TranslationContext context;
  context.tailTokenLimit = 160;
  const bool englishOrAuto = target == QLatin1String("en") || target == QStringLiteral("自动");
  if (source != QLatin1String("zh-Hans") || !englishOrAuto || !looksLikeChineseWebNovel(sourceText)) return context;
  static const std::array<std::pair<const char*, const char*>, 8> terms{{
      {"高武世界", "high-martial-arts world"},
      {"词条", "attribute"},
      {"词条强度", "attribute strength"},
      {"系统积分", "system points"},
      {"绑定系统", "bind himself to the system"},
      {"天赋", "innate talent"},
      {"种族特质", "racial trait"},
      {"强者", "powerful individual"},
  }};
  for (const auto& [from, to] : terms) context.terms.emplace_back(QString::fromUtf8(from), QString::fromUtf8(to));
  context.style = QStringLiteral(
      "Translate web fiction naturally and idiomatically. Preserve the dramatic tone and implied meaning; do not "
      "translate internet slang word for word.");
  context.tailTokenLimit = 256;
  return context;
}

std::vector<TranslationOcrBlock> translationOcrBlocks(const QString& sourceText, const QStringList& lineTexts) {
  std::vector<TranslationOcrBlock> blocks;
  qsizetype cursor = 0;
  for (const QString& text : lineTexts) {
    if (text.isEmpty()) continue;
    const qsizetype at = sourceText.indexOf(text, cursor);
    if (at < 0) continue;
    blocks.push_back({at, at + text.size(), paragraphCountFor(sourceText.left(at))});
    cursor = at + text.size();
  }
  return blocks;
}

bool isMultilingualBreakdown(const std::vector<double>& languageCounts) {
  return std::count_if(languageCounts.begin(), languageCounts.end(), [](double count) { return count > 0; }) >= 2;
}

std::optional<QString> cloudLanguageCode(const QString& text, const TranslationModelCapabilities* capabilities) {
  if (capabilities)
    if (const auto option = capabilities->optionForCode(text)) return option->code;
  static const std::array<std::pair<const char*, std::array<const char*, 4>>, 9> table{{
      {"en", {"英语", "english", "en", nullptr}},
      {"zh-Hans", {"简体中文", "中文", "zh", "zh-hans"}},
      {"zh-Hant", {"繁体中文", "zh-hant", nullptr, nullptr}},
      {"ja", {"日语", "日本語", "japanese", "ja"}},
      {"ko", {"韩语", "한국어", "ko", nullptr}},
      {"fr", {"法语", "french", "fr", nullptr}},
      {"de", {"德语", "german", "de", nullptr}},
      {"es", {"西班牙语", "spanish", "es", nullptr}},
      {"ru", {"俄语", "russian", "ru", nullptr}},
  }};
  const QString key = text.trimmed().toLower();
  for (const auto& [code, names] : table)
    for (const char* name : names)
      if (name && key == QString::fromUtf8(name)) return QString::fromLatin1(code);
  return std::nullopt;
}

QString cloudLanguageLabel(const QString& text, const TranslationModelCapabilities* capabilities) {
  const std::optional<QString> code = cloudLanguageCode(text, capabilities);
  if (!code) return text;
  if (capabilities)
    if (const auto option = capabilities->optionFor(*code)) return option->label;
  if (TranslationLanguages::productCodes().contains(*code)) return TranslationLanguages::labelFor(*code);
  return text;
}

}  // namespace app
