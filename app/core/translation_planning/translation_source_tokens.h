#pragma once

#include <QString>

#include <vector>

namespace app {

// Tokens of a source text without a tokenizer: CJK-heavy text counts a token per CJK character,
// other text a token per four code points. At least 1, also for the empty text.
qint64 estimateTranslationSourceTokens(const QString& text);

// Non-blank paragraphs, separated by a line break, any white space and a line break.
int paragraphCountFor(const QString& text);

// The same estimate for any span of one text in constant time, from prefix sums built once, so
// that planning stays linear in the text.
class SourceTokenIndex {
 public:
  explicit SourceTokenIndex(const QString& text);

  // Equals estimateTranslationSourceTokens(text.mid(start, end - start)).
  qint64 estimate(qsizetype start, qsizetype end) const;
  qsizetype length() const { return text_.size(); }

 private:
  QString text_;
  std::vector<qint32> codePoints_;  // code points starting before each offset
  std::vector<qint32> cjk_;         // CJK code points before each offset
  std::vector<qint32> nextVisible_; // first non-space offset at or after each offset
  std::vector<qint32> visibleEnd_;  // one past the last non-space offset before each offset
};

}  // namespace app
