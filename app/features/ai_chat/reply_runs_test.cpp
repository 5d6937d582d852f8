#include <gtest/gtest.h>

#include <QRegularExpression>

#include "app/core/reply_content/reply_content_preparation.h"
#include "app/features/ai_chat/reply_html.h"
#include "app/features/ai_chat/reply_runs.h"

namespace app {
namespace {

TEST(ReplyRunsTest, FencesFollowTheirOpeningRun) {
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

TEST(ReplyRunsTest, AGrowingReplyIsCutBetweenItsBlocksAndDrawsAgainOnlyItsGrowingTail) {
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

}  // namespace
}  // namespace app
