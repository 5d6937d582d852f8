#include "app/core/translation_planning/translation_source_tokens.h"

#include <QRegularExpression>

#include <algorithm>

#include "common/js_regex.h"

namespace app {

namespace {

bool isCjk(char16_t unit) {
  return (unit >= 0x3040 && unit <= 0x30FF) || (unit >= 0x3400 && unit <= 0x9FFF) || (unit >= 0xAC00 && unit <= 0xD7AF);
}

// The low half of a pair whose high half stands just before it: not a code point of its own.
bool continuesPair(const QString& text, qsizetype at) {
  return at > 0 && QChar::isLowSurrogate(text[at].unicode()) && QChar::isHighSurrogate(text[at - 1].unicode());
}

// QChar::isSpace with the common letters answered without a table look-up.
bool isSpaceUnit(char16_t unit) {
  if (unit < 0x80) return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
  if (unit >= 0x3040 && unit < 0xFF00) return false;
  return QChar::isSpace(unit);
}

qint64 estimateFromCounts(qint64 cjk, qint64 other, qint64 trimmedCodePoints) {
  if (cjk > other / 2) return std::max<qint64>(1, cjk + (other + 3) / 4);
  return std::clamp<qint64>((trimmedCodePoints + 3) / 4, 1, 100000);
}

}  // namespace

qint64 estimateTranslationSourceTokens(const QString& text) {
  qint64 cjk = 0;
  qint64 codePoints = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (continuesPair(text, i)) continue;
    ++codePoints;
    if (isCjk(text[i].unicode())) ++cjk;
  }
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text[first].isSpace()) ++first;
  while (last > first && text[last - 1].isSpace()) --last;
  qint64 trimmed = 0;
  for (qsizetype i = first; i < last; ++i) {
    if (i == first || !continuesPair(text, i)) ++trimmed;
  }
  return estimateFromCounts(cjk, codePoints - cjk, trimmed);
}

int paragraphCountFor(const QString& text) {
  if (text.trimmed().isEmpty()) return 0;
  static const QRegularExpression separator = common::jsRegex(QStringLiteral("\\n\\s*\\n"));
  int count = 0;
  for (const QString& piece : text.split(separator)) {
    if (!piece.trimmed().isEmpty()) ++count;
  }
  return count;
}

SourceTokenIndex::SourceTokenIndex(const QString& text) : text_(text) {
  const auto n = static_cast<std::size_t>(text.size());
  const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
  codePoints_.resize(n + 1);
  cjk_.resize(n + 1);
  visibleEnd_.resize(n + 1);
  nextVisible_.resize(n + 1);
  codePoints_[0] = cjk_[0] = visibleEnd_[0] = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t unit = units[i];
    const bool continues = i > 0 && QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(units[i - 1]);
    codePoints_[i + 1] = codePoints_[i] + (continues ? 0 : 1);
    cjk_[i + 1] = cjk_[i] + (isCjk(unit) ? 1 : 0);
    visibleEnd_[i + 1] = isSpaceUnit(unit) ? visibleEnd_[i] : static_cast<qint32>(i + 1);
  }
  // A unit is white space exactly where the visible end does not move past it.
  nextVisible_[n] = static_cast<qint32>(n);
  for (std::size_t i = n; i-- > 0;)
    nextVisible_[i] = visibleEnd_[i + 1] == static_cast<qint32>(i + 1) ? static_cast<qint32>(i) : nextVisible_[i + 1];
}

qint64 SourceTokenIndex::estimate(qsizetype start, qsizetype end) const {
  start = std::clamp<qsizetype>(start, 0, text_.size());
  end = std::clamp<qsizetype>(end, start, text_.size());
  // A span that begins on the low half of a pair holds it as a code point of its own.
  const auto codePointsIn = [this](qsizetype from, qsizetype to) -> qint64 {
    if (from >= to) return 0;
    return codePoints_[to] - codePoints_[from] + (continuesPair(text_, from) ? 1 : 0);
  };
  const qint64 codePoints = codePointsIn(start, end);
  const qint64 cjk = cjk_[end] - cjk_[start];
  const qsizetype first = nextVisible_[start];
  const qsizetype last = visibleEnd_[end];
  const qint64 trimmed = first < end ? codePointsIn(first, last) : 0;
  return estimateFromCounts(cjk, codePoints - cjk, trimmed);
}

}  // namespace app
