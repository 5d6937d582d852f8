#pragma once

#include <QRgb>
#include <QString>

namespace app {

// Token colours of a highlighted code block.
struct CodeHighlightColors {
  QRgb text, keyword, string, comment, number;
  bool operator==(const CodeHighlightColors&) const = default;
};

// The code as escaped HTML with coloured spans for keywords, strings, comments and numbers of the
// named language (common aliases accepted). An unknown language gets strings, numbers and the
// usual comment forms only; the text itself is never changed.
QString highlightedCodeHtml(const QString& code, const QString& language, const CodeHighlightColors& colors);

}  // namespace app
