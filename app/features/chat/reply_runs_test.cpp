#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>

#include "app/core/chat/reply/reply_content_preparation.h"
#include "app/features/chat/reply_html.h"
#include "app/features/chat/reply_runs.h"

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
QString drawnRuns(const QList<ReplyRun>& runs) {
  static const QRegularExpression listCut(QStringLiteral(R"(</ul><ul style="margin-top:0">|</ol><ol start="\d+" style="margin-top:0">)"));
  QString html;
  ReplyHtmlStyle style;
  for (const ReplyRun& run : runs) {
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

// The runs with the pieces of a code block joined again, as replySegments would leave them.
QList<ReplyRun> piecesJoined(const QList<ReplyRun>& runs) {
  QList<ReplyRun> joined;
  for (const ReplyRun& run : runs) {
    if (run.fence.isEmpty()) joined.push_back({run.text});
    else joined.back().text += run.text;
  }
  return joined;
}

// The code of each block over all runs, a block's pieces joined as the reply view joins them.
QStringList codeOf(const QList<ReplyRun>& runs) {
  QStringList code;
  for (const ReplyRun& run : runs) {
    const QStringList blocks = renderReplyHtml(run, {}).codeBlocks;
    if (!run.fence.isEmpty() && !blocks.isEmpty()) code.back() += u'\n' + blocks.front();
    code += run.fence.isEmpty() ? blocks : blocks.mid(1);
  }
  return code;
}

QList<ReplyRun> runsOf(const QStringList& texts) {
  QList<ReplyRun> runs;
  for (const QString& text : texts) runs.push_back({text});
  return runs;
}

TEST(ReplyRunsTest, AGrowingReplyIsCutBetweenItsBlocksAndDrawsAgainOnlyItsGrowingTail) {
  // Blocks whose endings arrive late: a table whose delimiter row follows its header, a setext
  // underline, a fence left open over blank lines, a list continued after a blank line, an HTML
  // block, lines broken with CR LF, a long list whose items are set apart by blank lines only
  // here and there (cut between its items), a long indented code block (cut between its lines
  // while it is open) whose lines look like Markdown, fences and blocks of other kinds, a fence
  // line longer than a run.
  const QString reply = QStringLiteral(
      "# 标题\n\n第一段文字，说明要做的事情，足够长以便切段。\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"
      "段落\n===\n\n```py\nprint(1)\n\n\nprint(2)\n```\n\n- 一\n- 二\n\n  续行\n- 三\n\n"
      "<div>\nraw\n</div>\n\n> 引用\n继续\n\n1. a\r\n2. b\r\n\n---\n\n"
      "1. **第一项**：说明文字，足够长一些。\n\n2. **第二项**：说明文字，足够长一些。\n   - 子项\n\n   - 子项二\n\n"
      "3. 第三项，紧接着的一项\n4. 第四项，紧接着的一项\n\n   第四项的第二段\n5. 第五项\n\n* 另一个列表\n\n段落。\n\n"
      "  ````md\n  # 不是标题\n  - 不是列表\n\n  | a | b |\n  |---|---|\n  ```\n  ~~~\n  ```` js\n"
      "      缩进更深的一行\n 少一格缩进\n\tTab 开头\n  `反引号` 与 ``两个``\n  <div>不是 HTML</div>\n\n\n"
      "  第一行代码 = 值\n  第二行代码 = 值\n  第三行代码 = 值\n  第四行代码 = 值\n  ````\n\n") +
      QStringLiteral("~~~text ") + QStringLiteral("很长的说明").repeated(45) + QStringLiteral("\n一行\n两行\n~~~\n\n");
  QString text;
  while (text.size() < 6000) text += reply;
  ReplyRunCutter cutter(200);
  int piecedCuts = 0;
  int closedPiecedCuts = 0;
  for (int length = 1; length <= text.size(); length += 1 + length % 23) {
    const QString prepared = separateReplyTables(text.left(length));
    const QList<ReplyRun> runs = cutter.cut(prepared, true);
    QString joined;
    for (const ReplyRun& run : runs) joined += run.text;
    ASSERT_EQ(joined, prepared) << "at " << length;
    // Every cut is a top-level block start of the whole text, or a line start inside a top-level
    // code block, whose fence line the runs after it carry.
    qsizetype cut = 0;
    QList<qsizetype> blockStarts{0};
    const QStringList blocks = replySegments(prepared, 1);
    for (const QString& block : blocks) blockStarts << (cut += block.size());
    const QString openFence = endsInOpenFence(blocks.back()) ? blocks.back().section(u'\n', 0, 0) : QString();
    cut = 0;
    for (qsizetype i = 0; i + 1 < runs.size(); ++i) {
      cut += runs[i].text.size();
      ASSERT_EQ(runs[i].goesOn, !runs[i + 1].fence.isEmpty()) << "at " << length;
      if (!runs[i].goesOn) {
        ASSERT_TRUE(blockStarts.contains(cut)) << "at " << length;
        continue;
      }
      const qsizetype block = std::upper_bound(blockStarts.begin(), blockStarts.end(), cut) - blockStarts.begin() - 1;
      ASSERT_GT(cut, blockStarts[block]) << "at " << length;
      ASSERT_EQ(runs[i + 1].fence, blocks[block].section(u'\n', 0, 0)) << "at " << length;
      ASSERT_EQ(prepared[cut - 1], u'\n') << "at " << length;
      ++piecedCuts;
      if (block + 1 < blocks.size()) ++closedPiecedCuts;
    }
    ASSERT_FALSE(runs.back().goesOn);
    // The last run holds only the blocks still growing: less than a run, besides the fence line
    // and the last line of an open code block, or a code block just closed (drawn whole from then).
    static const QRegularExpression fence(QStringLiteral("^ {0,3}(```|~~~)"));
    const QString& last = runs.back().text;
    const QString lastBlock = replySegments(last, 1).back();
    const qsizetype growing = endsInOpenFence(runs.back().markdown())
                                  ? last.size() - last.lastIndexOf(u'\n', last.size() - 2) - 1 +
                                        (runs.back().fence.isEmpty() ? openFence.size() + 1 : 0)
                              : fence.match(lastBlock).hasMatch() ? lastBlock.size()
                                                                  : 0;
    if (!runs.back().fence.isEmpty() && !endsInOpenFence(runs.back().markdown())) {
      // The last piece of a block that has just closed: its lines before the last one are
      // less than a run.
      QStringList code = replySegments(runs.back().markdown(), 1).front().split(u'\n').mid(1);
      while (!code.isEmpty() && code.back().trimmed().isEmpty()) code.removeLast();
      ASSERT_LT(code.mid(0, code.size() - 2).join(u'\n').size(), 200) << "at " << length;
    } else {
      ASSERT_LT(last.size() - growing, 200) << "at " << length;
    }
    ASSERT_EQ(drawnRuns(piecesJoined(runs)), drawnRuns(runsOf(replySegments(prepared, 200)))) << "at " << length;
    ASSERT_EQ(codeOf(runs), renderReplyHtml({prepared}, {}).codeBlocks) << "at " << length;
  }
  EXPECT_GT(piecedCuts, 20) << "open code blocks are cut between their lines";
  EXPECT_GT(closedPiecedCuts, 20) << "a block drawn in pieces keeps them once it closes";
  EXPECT_GT(cutter.settledLength(), 5000) << "the settled runs are not parsed again";
  // Cut without splitting (the reply is complete), an open block keeps its pieces (joined, it
  // would be drawn again whole in one frame); taken back to the settled runs, it is one run again.
  const QString open = separateReplyTables(text + QStringLiteral("```js\n") + QStringLiteral("const a = 1;\n").repeated(40));
  const QList<ReplyRun> pieces = cutter.cut(open, true);
  ASSERT_GT(pieces.back().fence.size(), 0);
  EXPECT_EQ(cutter.cut(open, false), pieces);
  const QList<ReplyRun> whole = cutter.cut(open.left(cutter.settledLength()), false);
  EXPECT_TRUE(std::none_of(whole.begin(), whole.end(), [](const ReplyRun& run) { return run.goesOn || !run.fence.isEmpty(); }));
  // Text that does not extend the settled runs is cut afresh.
  const QString other = separateReplyTables(QStringLiteral("另一个回答\n\n") + text);
  const QList<ReplyRun> otherRuns = cutter.cut(other, true);
  EXPECT_EQ(piecesJoined(otherRuns).size(), otherRuns.size());
  EXPECT_TRUE(otherRuns.front().text.startsWith(QStringLiteral("另一个回答")));
}

// One endless paragraph, as a flooding provider writes it: cut between its words where no inline
// mark is open, so that only its last words are drawn again; a paragraph after it is a run of its own.
// Read after every few words, or seldom (a view that trails a flood): also the words that arrived
// with the paragraph's end are cut.
TEST(ReplyRunsTest, ALongGrowingParagraphIsCutBetweenItsWords) {
  const QString words = QStringLiteral("flood **bold words** and `a code span` with $x^2$ and [a link](https://a.example) 中文词语\n");
  QString text;
  while (text.size() < 20000) text += words;
  text += QStringLiteral("\n\n# After");
  for (const qsizetype step : {97, 7000}) {
    SCOPED_TRACE(step);
    ReplyRunCutter cutter(100);
    for (qsizetype length = 1; length <= text.size(); length += step) {
      const QString prepared = text.left(length);
      const QList<ReplyRun> runs = cutter.cut(prepared, true);
      QString joined;
      for (const ReplyRun& run : runs) joined += run.text;
      ASSERT_EQ(joined, prepared) << "at " << length;
      ASSERT_FALSE(runs.back().paragraphGoesOn);
      for (qsizetype i = 0; i + 1 < runs.size(); ++i) {
        if (!runs[i].paragraphGoesOn) continue;
        ASSERT_GE(runs[i].text.size(), 400) << "at " << length;
        ASSERT_TRUE(runs[i + 1].text[0].isLetter()) << "at " << length;
        ASSERT_TRUE(runs[i].text.back().isSpace()) << "at " << length;
        // Every mark a piece opens it closes again: its pieces draw as the whole paragraph's words.
        const QString piece = runs[i].text;
        ASSERT_EQ(piece.count(u'`') % 2, 0);
        ASSERT_EQ(piece.count(u'*') % 2, 0);
        ASSERT_EQ(piece.count(u'$') % 2, 0);
      }
      // Besides the words still arriving, the last run holds less than two pieces' worth.
      if (length < 20000) ASSERT_LT(runs.back().text.size(), 2 * 400 + step) << "at " << length;
    }
    const QList<ReplyRun> done = cutter.cut(text, false);
    EXPECT_GT(std::count_if(done.begin(), done.end(), [](const ReplyRun& run) { return run.paragraphGoesOn; }), 20);
    EXPECT_TRUE(std::all_of(done.begin(), done.end(), [](const ReplyRun& run) { return run.text.size() < 2 * 400 + 100; }));
    EXPECT_TRUE(done.back().text.endsWith(QStringLiteral("# After"))) << done.back().text.toStdString();
    cutter.cut(text + u'\n', false);
    EXPECT_GT(cutter.settledLength(), 19000) << "the paragraph's pieces are not parsed again";
    EXPECT_TRUE(renderReplyHtml(done[0], {}).html.contains(QStringLiteral("<b>bold words</b>")));
  }
}

// A complete reply: a long paragraph after a heading is cut as a growing one is, and the blocks
// around it stay whole.
TEST(ReplyRunsTest, ALongParagraphOfACompleteReplyIsCutBetweenItsWords) {
  const QString words = QStringLiteral("flood **bold words** and `a code span` 中文词语\n");
  QString paragraph;
  while (paragraph.size() < 20000) paragraph += words;
  const QString text = QStringLiteral("# Before\n\n") + paragraph + QStringLiteral("\n## After\n\nshort\n");
  const QList<ReplyRun> runs = replyRuns(text, 100);
  QString joined;
  for (const ReplyRun& run : runs) joined += run.text;
  EXPECT_EQ(joined, text);
  EXPECT_EQ(runs.front().text, QStringLiteral("# Before\n\n"));
  EXPECT_FALSE(runs.back().paragraphGoesOn);
  EXPECT_TRUE(runs.back().text.endsWith(QStringLiteral("short\n")));
  EXPECT_GT(std::count_if(runs.begin(), runs.end(), [](const ReplyRun& run) { return run.paragraphGoesOn; }), 20);
  for (qsizetype i = 0; i + 1 < runs.size(); ++i) {
    if (!runs[i].paragraphGoesOn) continue;
    EXPECT_GE(runs[i].text.size(), 400);
    EXPECT_TRUE(runs[i + 1].text[0].isLetter());
    EXPECT_EQ(runs[i].text.count(u'`') % 2, 0);
  }
  EXPECT_EQ(replyRuns(QStringLiteral("# a\n\nshort words"), 100), (QList<ReplyRun>{{QStringLiteral("# a\n\nshort words")}}));
}

}  // namespace
}  // namespace app
