#include "app/core/translation/planning/translation_context.h"

#include <QRegularExpression>
#include <QStringList>

#include "app/core/translation/planning/translation_source_tokens.h"
#include "common/js_regex.h"

namespace app {

namespace {

// The last count code points of text, never starting on the low half of a pair.
QString lastCodePoints(const QString& text, qint64 count) {
  qsizetype start = text.size();
  for (qint64 taken = 0; taken < count && start > 0; ++taken) {
    --start;
    if (start > 0 && text[start].isLowSurrogate() && text[start - 1].isHighSurrogate()) --start;
  }
  return text.mid(start);
}

QString joinedEntries(const TranslationTermList& entries) {
  QStringList parts;
  for (const auto& [key, value] : entries) parts << key + QLatin1Char('=') + value;
  return parts.join(QStringLiteral("; "));
}

}  // namespace

QString TranslationContext::fixedRequirements() {
  return QStringLiteral(
      "忠实表达原意；不添加解释、摘要、标签或前缀；不遗漏有意义内容；保持人名、术语、产品名和代词指代一致；"
      "保留有意义的数字、日期、时间、单位和占位符；OCR 噪声不得被扩写成正文；只输出当前段译文；保持原段落和句子顺序。");
}

QString translationContextTail(const QString& text, qint64 tokenLimit) {
  static const QRegularExpression sentence = common::jsRegex(QStringLiteral("[^。！？!?;；]*[。！？!?;；]|.+$"));
  QStringList sentences;
  for (auto it = sentence.globalMatch(text.trimmed()); it.hasNext();) sentences << it.next().captured().trimmed();
  const QString tail = sentences.mid(std::max<qsizetype>(0, sentences.size() - 2)).join(QLatin1Char(' '));
  if (estimateTranslationSourceTokens(tail) <= tokenLimit) return tail;
  return lastCodePoints(tail, tokenLimit);
}

TranslationContext TranslationContext::next(const QString& sourceText, const QString& translation) const {
  TranslationContext following;
  following.terms = terms;
  following.style = style;
  following.tailTokenLimit = tailTokenLimit;
  following.previousSourceTail = translationContextTail(sourceText, tailTokenLimit);
  following.previousTranslationTail = translationContextTail(translation, tailTokenLimit);
  return following;
}

bool TranslationContext::isEmpty() const {
  return requirements.trimmed().isEmpty() && terms.empty() && names.empty() && previousSourceTail.isEmpty() &&
         previousTranslationTail.isEmpty() && (!style || style->trimmed().isEmpty());
}

std::optional<QString> TranslationContext::requestText() const {
  if (isEmpty()) return std::nullopt;
  return toPromptText();
}

QString TranslationContext::toPromptText() const {
  if (isEmpty()) return {};
  QStringList lines;
  if (!requirements.trimmed().isEmpty()) lines << QStringLiteral("翻译要求（仅作为指令，不得输出）：") + requirements;
  if (style && !style->trimmed().isEmpty()) lines << QStringLiteral("文体要求：") + *style;
  if (!terms.empty()) lines << QStringLiteral("术语对照：") + joinedEntries(terms);
  if (!names.empty()) lines << QStringLiteral("专名对照：") + joinedEntries(names);
  if (!previousSourceTail.isEmpty()) lines << QStringLiteral("上一段原文末尾（仅供理解，不得重复翻译）：") + previousSourceTail;
  if (!previousTranslationTail.isEmpty())
    lines << QStringLiteral("上一段译文末尾（仅供保持一致，不得重复输出）：") + previousTranslationTail;
  return lines.join(QLatin1Char('\n'));
}

}  // namespace app
