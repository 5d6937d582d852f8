#include "app/core/translation/planning/translation_source_tokens.h"

#include <QRegularExpression>

#include <algorithm>
#include <bit>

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

constexpr int kBlockBits = 64;

// Bits below `bit` of a word.
std::uint64_t below(qsizetype bit) { return bit == 0 ? 0 : ~std::uint64_t{0} >> (kBlockBits - bit); }

// std::popcount without a call: the build targets processors that may lack the instruction, and the
// library routine it falls back to cost more than the rest of an estimate.
int bitCount(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return int((x * 0x0101010101010101u) >> 56);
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
  const qsizetype n = text.size();
  const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
  blocks_.resize(std::size_t(n / kBlockBits) + 1);
  qint32 cjk = 0;
  qint32 continuing = 0;
  qint32 visibleEnd = 0;
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    Block& block = blocks_[b];
    block.cjkBefore = cjk;
    block.continuingBefore = continuing;
    block.visibleEndBefore = visibleEnd;
    const qsizetype from = qsizetype(b) * kBlockBits;
    const qsizetype to = std::min(n, from + kBlockBits);
    for (qsizetype i = from; i < to; ++i) {
      const char16_t unit = units[i];
      const std::uint64_t bit = std::uint64_t{1} << (i - from);
      if (isCjk(unit)) {
        block.cjk |= bit;
        ++cjk;
      }
      if (!isSpaceUnit(unit)) {
        block.visible |= bit;
        visibleEnd = qint32(i + 1);
      }
      if (QChar::isLowSurrogate(unit) && i > 0 && QChar::isHighSurrogate(units[i - 1])) {
        block.continuing |= bit;
        ++continuing;
      }
    }
  }
  hasPairs_ = continuing > 0;
  qint32 firstVisible = qint32(n);
  for (std::size_t b = blocks_.size(); b-- > 0;) {
    Block& block = blocks_[b];
    if (block.visible) firstVisible = qint32(b * kBlockBits + std::countr_zero(block.visible));
    block.firstVisibleFrom = firstVisible;
  }
}

qint64 SourceTokenIndex::cjkBefore(qsizetype offset) const {
  const Block& block = blocks_[std::size_t(offset / kBlockBits)];
  return block.cjkBefore + bitCount(block.cjk & below(offset % kBlockBits));
}

// A span that begins on the low half of a pair holds it as a code point of its own.
qint64 SourceTokenIndex::codePointsIn(qsizetype from, qsizetype to) const {
  if (from >= to) return 0;
  if (!hasPairs_) return to - from;
  const auto continuingBefore = [this](qsizetype offset) -> qint64 {
    const Block& block = blocks_[std::size_t(offset / kBlockBits)];
    return block.continuingBefore + bitCount(block.continuing & below(offset % kBlockBits));
  };
  return (to - from) - (continuingBefore(to) - continuingBefore(from)) + (continuesPair(text_, from) ? 1 : 0);
}

qsizetype SourceTokenIndex::nextVisible(qsizetype offset) const {
  if (offset >= text_.size()) return text_.size();
  const std::size_t b = std::size_t(offset / kBlockBits);
  const std::uint64_t ahead = blocks_[b].visible & ~below(offset % kBlockBits);
  if (ahead) return qsizetype(b * kBlockBits) + std::countr_zero(ahead);
  return b + 1 < blocks_.size() ? blocks_[b + 1].firstVisibleFrom : text_.size();
}

qsizetype SourceTokenIndex::visibleEnd(qsizetype offset) const {
  const std::size_t b = std::size_t(offset / kBlockBits);
  const std::uint64_t before = blocks_[b].visible & below(offset % kBlockBits);
  if (before) return qsizetype(b * kBlockBits) + kBlockBits - std::countl_zero(before);
  return blocks_[b].visibleEndBefore;
}

qint64 SourceTokenIndex::estimate(qsizetype start, qsizetype end) const {
  start = std::clamp<qsizetype>(start, 0, text_.size());
  end = std::clamp<qsizetype>(end, start, text_.size());
  const qint64 codePoints = codePointsIn(start, end);
  const qint64 cjk = cjkBefore(end) - cjkBefore(start);
  const qsizetype first = nextVisible(start);
  const qsizetype last = visibleEnd(end);
  const qint64 trimmed = first < end ? codePointsIn(first, last) : 0;
  return estimateFromCounts(cjk, codePoints - cjk, trimmed);
}

}  // namespace app
