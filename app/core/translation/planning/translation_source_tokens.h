#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace app {

// Tokens of a source text without a tokenizer: CJK-heavy text counts a token per CJK character,
// other text a token per four code points. At least 1, also for the empty text.
qint64 estimateTranslationSourceTokens(const QString& text);

// Non-blank paragraphs, separated by a line break, any white space and a line break.
int paragraphCountFor(const QString& text);

// The same estimate for any span of one text in constant time, from prefix counts built once, so
// that planning stays linear in the text. Kept as bits per code unit with counts per 64 units (about
// half a byte per unit), so that the index of a large text stays in the cache.
class SourceTokenIndex {
 public:
  explicit SourceTokenIndex(const QString& text);

  // Equals estimateTranslationSourceTokens(text.mid(start, end - start)).
  qint64 estimate(qsizetype start, qsizetype end) const;
  qsizetype length() const { return text_.size(); }

 private:
  // 64 code units from offset 64 * its index: one bit per unit, and what lies before it.
  struct Block {
    std::uint64_t cjk = 0;
    std::uint64_t continuing = 0;  // low halves of surrogate pairs: no code point of their own
    std::uint64_t visible = 0;     // not white space
    qint32 cjkBefore = 0;
    qint32 continuingBefore = 0;
    qint32 visibleEndBefore = 0;   // one past the last non-space unit before the block
    qint32 firstVisibleFrom = 0;   // the first non-space unit at or after the block's start
  };

  qint64 cjkBefore(qsizetype offset) const;
  qint64 codePointsIn(qsizetype from, qsizetype to) const;
  qsizetype nextVisible(qsizetype offset) const;  // the text's length when there is none
  qsizetype visibleEnd(qsizetype offset) const;   // 0 when there is none

  QString text_;
  std::vector<Block> blocks_;  // length / 64 + 1 of them
  bool hasPairs_ = false;
};

}  // namespace app
