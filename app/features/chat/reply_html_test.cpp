#include <gtest/gtest.h>

#include <QRegularExpression>

#include "app/core/chat/reply/reply_content_preparation.h"
#include "app/features/chat/code_highlighter.h"
#include "app/features/chat/formula_html.h"
#include "app/features/chat/reply_html.h"
#include "app/features/chat/reply_runs.h"

namespace app {
namespace {

ReplyHtml render(const QString& markdown, ReplyHtmlStyle style = {}) {
  return renderReplyHtml({separateReplyTables(markdown)}, style);
}

TEST(ReplyHtmlTest, CodeBlocksAreHighlightedWithACopyButtonOnceClosed) {
  const QString closed = QStringLiteral("看代码：\n```cpp\nint main() { return 0; } // done\n```\n");
  ReplyHtml html = render(closed);
  ASSERT_EQ(html.codeBlocks, QStringList{"int main() { return 0; } // done"});
  EXPECT_TRUE(html.html.contains("复制代码"));
  EXPECT_TRUE(html.html.contains("copy-code:0"));
  EXPECT_TRUE(html.html.contains("<span style=\"color:#7c3aed\">int</span>"));  // keyword
  EXPECT_TRUE(html.html.contains("<span style=\"color:#6b7280\">// done</span>"));  // comment

  ReplyHtmlStyle streaming;
  streaming.streaming = true;
  const QString open = QStringLiteral("```cpp\nint main() {");
  EXPECT_TRUE(endsInOpenFence(open));
  html = render(open, streaming);
  EXPECT_FALSE(html.html.contains("color:#7c3aed")) << "an open block is shown unhighlighted";
  EXPECT_TRUE(render(closed, streaming).html.contains("color:#7c3aed"));

  ReplyHtmlStyle copied;
  copied.copiedBlock = 0;
  EXPECT_TRUE(render(closed, copied).html.contains("已复制"));
}

TEST(ReplyHtmlTest, NothingIsFetchedOrRunFromTheReply) {
  const QString html = render(QStringLiteral("![图](https://example.com/x.png)\n\n<img src=\"https://e.com/y.png\"><script>alert(1)</script>")).html;
  EXPECT_FALSE(html.contains("<img"));
  EXPECT_FALSE(html.contains("<script"));
  EXPECT_TRUE(html.contains("https://example.com/x.png"));
  EXPECT_TRUE(html.contains("&lt;script&gt;"));
}

TEST(ReplyHtmlTest, TablesFollowTheirLayout) {
  QString table = QStringLiteral("说明\n| a | b |\n|:--|--:|\n");
  for (int i = 0; i < 8; ++i) table += QStringLiteral("| %1 | x |\n").arg(i);
  const QString prepared = separateReplyTables(table);
  ReplyHtmlStyle style;
  style.tables = replyTableLayout(measureReplyTables(prepared), 800.0);
  ASSERT_TRUE(style.tables.striped);
  const QString html = renderReplyHtml({prepared}, style).html;
  EXPECT_EQ(html.count("<tr bgcolor=\"#f3f4f6\">"), 4);  // the 2nd, 4th, 6th and 8th body rows
  EXPECT_TRUE(html.contains("align=\"right\""));
  EXPECT_TRUE(html.contains("padding:9px 12px"));
}

TEST(ReplyHtmlTest, FormulasAreDrawnAsFormulas) {
  const QString html = render(QStringLiteral("面积 $\\pi r^2$ 与\n\n$$\\frac{a}{b} \\leq \\sqrt{x_1}$$")).html;
  EXPECT_TRUE(html.contains("π"));
  EXPECT_TRUE(html.contains("<sup>2</sup>"));
  EXPECT_TRUE(html.contains("≤"));
  EXPECT_TRUE(html.contains("√("));
  EXPECT_TRUE(html.contains("<sub>1</sub>"));
  EXPECT_TRUE(html.contains("align=\"center\""));
  EXPECT_FALSE(html.contains("$"));
  // Unknown commands stay as written; a price with one dollar sign is not a formula.
  EXPECT_TRUE(formulaHtml("\\unknown{x}").contains("\\unknown"));
  EXPECT_TRUE(render("价格 $5 起").html.contains("$5"));
}

TEST(ReplyHtmlTest, HighlightingKeepsTheTextIntact) {
  const QString code = QStringLiteral("def f(x):\n    return \"a<b\" # note\n");
  const QString html = highlightedCodeHtml(code, "python", {0xff000000, 0xff0000ff, 0xff00ff00, 0xff888888, 0xffff0000});
  QString text = html;
  text.remove(QRegularExpression("<[^>]+>"));
  text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
  EXPECT_EQ(text, code);
}

// Each character of highlighted code with the colour it is drawn in, line breaks left out (they
// show no colour).
QList<std::pair<QChar, QString>> colouredCharacters(const QString& html) {
  static const QRegularExpression token(QStringLiteral("<span style=\"color:(#[0-9a-f]{6})\">([^<]*)</span>|([^<]+)"));
  QList<std::pair<QChar, QString>> characters;
  for (auto it = token.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    QString text = match.hasCaptured(2) ? match.captured(2) : match.captured(3);
    text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
    for (const QChar c : text)
      if (c != u'\n') characters.push_back({c, match.hasCaptured(1) ? match.captured(1) : QString()});
  }
  return characters;
}

TEST(ReplyHtmlTest, CodeHighlightedLinesAfterLinesColoursAsTheWholeBlock) {
  // Comments, strings and tags over several lines, ended and left open at line ends, with escapes.
  const struct {
    const char* language;
    const char* code;
  } cases[] = {
      {"cpp", "int a = 1; /* a comment\nover lines */ int b;\n/*\n*/\n/* open\n"},
      {"cpp", "s = \"goes \\\non\"; t = \"ends\\\\\nu = 'open\nint after = 2;"},
      {"js", "const t = `template\n${x} on\\\nlines`;\nlet u = `open\n"},
      {"html", "<div\n  class=\"a\">text<!-- a\ncomment --><!-\n-> <br\n"},
      {"sql", "select /* over\nlines */ a from t -- line\nwhere b = 'x'"},
      {"python", "x = \"a # b\"  # comment\ny = 'c\\\nd'\n"},
      {"", "/* unknown\nlanguage */ \"s\\\nt\""},
  };
  const CodeHighlightColors colors{0xff000000, 0xff0000ff, 0xff00ff00, 0xff888888, 0xffff0000};
  for (const auto& [language, source] : cases) {
    const QString code = QString::fromUtf8(source);
    const auto whole = colouredCharacters(highlightedCodeHtml(code, language, colors));
    const QStringList lines = code.split(u'\n');
    // Cut after each line on its own, then after every line.
    std::vector<QList<QStringList>> cuttings;
    for (qsizetype cut = 1; cut < lines.size(); ++cut) cuttings.push_back({lines.mid(0, cut), lines.mid(cut)});
    QList<QStringList> eachLine;
    for (const QString& line : lines) eachLine.push_back({line});
    cuttings.push_back(eachLine);
    for (const QList<QStringList>& pieces : cuttings) {
      CodeHighlightState state;
      QString html;
      for (const QStringList& piece : pieces) {
        HighlightedCode highlighted = highlightedCodeHtml(piece.join(u'\n'), language, colors, state);
        html += highlighted.html;
        state = highlighted.end;
      }
      EXPECT_EQ(colouredCharacters(html), whole) << language << " in " << pieces.size() << " pieces: " << source;
    }
  }
}

}  // namespace
}  // namespace app
