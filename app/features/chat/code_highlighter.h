#pragma once

#include <QRgb>
#include <QString>

namespace app {

// Token colours of a highlighted code block.
struct CodeHighlightColors {
  QRgb text, keyword, string, comment, number;
  bool operator==(const CodeHighlightColors&) const = default;
};

// What the highlighting of some code is inside at its end: a comment, tag or string that the code
// after it (past the line break that joins them) goes on with.
struct CodeHighlightState {
  enum class Inside { nothing, blockComment, markupComment, markupTag, string };
  Inside inside = Inside::nothing;
  QChar quote;  // of the string
  bool operator==(const CodeHighlightState&) const = default;
};

struct HighlightedCode {
  QString html;
  CodeHighlightState end;
};

// The code as escaped HTML with coloured spans for keywords, strings, comments and numbers of the
// named language (common aliases accepted). An unknown language gets strings, numbers and the
// usual comment forms only; the text itself is never changed.
QString highlightedCodeHtml(const QString& code, const QString& language, const CodeHighlightColors& colors);
// The same for lines that go on from code whose highlighting ended in `from`: the lines of a block
// highlighted one after another, each from the state the one before ends in, colour as the block
// highlighted whole.
HighlightedCode highlightedCodeHtml(const QString& code, const QString& language, const CodeHighlightColors& colors,
                                    CodeHighlightState from);

}  // namespace app
