#include <gtest/gtest.h>

#include <QRegularExpression>

#include "app/core/reply_content/reply_content_preparation.h"
#include "app/features/ai_chat/code_highlighter.h"
#include "app/features/ai_chat/formula_html.h"
#include "app/features/ai_chat/reply_html.h"

namespace app {
namespace {

ReplyHtml render(const QString& markdown, ReplyHtmlStyle style = {}) {
  return renderReplyHtml(separateReplyTables(markdown), style);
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

TEST(ReplyHtmlTest, FencesFollowTheirOpeningRun) {
  EXPECT_FALSE(endsInOpenFence("```\na\n```"));
  EXPECT_TRUE(endsInOpenFence("````\na\n```"));    // four are not closed by three
  EXPECT_TRUE(endsInOpenFence("```\na\n~~~"));     // a tilde line does not close backticks
  EXPECT_TRUE(endsInOpenFence("```\na\n``` js"));  // an info string does not close
}

// The runs drawn one after the other, without each run's own wrapper; a list cut between two
// runs is joined again.
QString drawnRuns(const QStringList& runs) {
  static const QRegularExpression listCut(QStringLiteral(R"(</ul><ul style="margin-top:0">|</ol><ol start="\d+" style="margin-top:0">)"));
  QString html;
  ReplyHtmlStyle style;
  for (const QString& run : runs) {
    const ReplyHtml drawn = renderReplyHtml(run, style);
    style.firstCodeBlock += int(drawn.codeBlocks.size());
    const qsizetype open = drawn.html.indexOf(u'>') + 1;
    const qsizetype join = html.size();
    html += drawn.html.mid(open, drawn.html.size() - open - QStringLiteral("</div>").size());
    if (const QRegularExpressionMatch cut = listCut.match(html, std::max<qsizetype>(0, join - 5));
        cut.hasMatch() && cut.capturedStart() == join - 5)
      html.remove(cut.capturedStart(), cut.capturedLength());
  }
  return html;
}

TEST(ReplyHtmlTest, AGrowingReplyIsCutBetweenItsBlocksAndDrawsAgainOnlyItsGrowingTail) {
  // Blocks whose endings arrive late: a table whose delimiter row follows its header, a setext
  // underline, a fence left open over blank lines, a list continued after a blank line, an HTML
  // block, lines broken with CR LF, a long list whose items are set apart by blank lines only
  // here and there (cut between its items).
  const QString reply = QStringLiteral(
      "# 标题\n\n第一段文字，说明要做的事情，足够长以便切段。\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"
      "段落\n===\n\n```py\nprint(1)\n\n\nprint(2)\n```\n\n- 一\n- 二\n\n  续行\n- 三\n\n"
      "<div>\nraw\n</div>\n\n> 引用\n继续\n\n1. a\r\n2. b\r\n\n---\n\n"
      "1. **第一项**：说明文字，足够长一些。\n\n2. **第二项**：说明文字，足够长一些。\n   - 子项\n\n   - 子项二\n\n"
      "3. 第三项，紧接着的一项\n4. 第四项，紧接着的一项\n\n   第四项的第二段\n5. 第五项\n\n* 另一个列表\n");
  QString text;
  while (text.size() < 6000) text += reply;
  ReplyRunCutter cutter(200);
  for (int length = 1; length <= text.size(); length += 1 + length % 23) {
    const QString prepared = separateReplyTables(text.left(length));
    const QStringList runs = cutter.cut(prepared);
    ASSERT_EQ(runs.join(QString()), prepared) << "at " << length;
    // Every cut is a top-level block start of the whole text.
    qsizetype cut = 0;
    QList<qsizetype> blockStarts;
    for (const QString& block : replySegments(prepared, 1)) blockStarts << (cut += block.size());
    cut = 0;
    for (qsizetype i = 0; i + 1 < runs.size(); ++i) ASSERT_TRUE(blockStarts.contains(cut += runs[i].size())) << "at " << length;
    // The last run holds only the blocks still growing.
    ASSERT_LT(runs.back().size(), 200) << "at " << length;
    ASSERT_EQ(drawnRuns(runs), drawnRuns(replySegments(prepared, 200))) << "at " << length;
  }
  EXPECT_GT(cutter.settledLength(), 5000) << "the settled runs are not parsed again";
  // Text that does not extend the settled runs is cut afresh.
  const QString other = separateReplyTables(QStringLiteral("另一个回答\n\n") + text);
  const QStringList otherRuns = cutter.cut(other);
  EXPECT_EQ(otherRuns.join(QString()), other);
  EXPECT_TRUE(otherRuns.front().startsWith(QStringLiteral("另一个回答")));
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
  const QString html = renderReplyHtml(prepared, style).html;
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

}  // namespace
}  // namespace app
