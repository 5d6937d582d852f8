#include "app/core/chat/reply/reply_content_preparation.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(SeparateReplyTables, SetsTablesApartFromTheTextBeforeThem) {
  struct Case {
    const char* content;
    const char* prepared;
  };
  const Case cases[] = {
      {"text\n| a | b |\n|---|---|", "text\n\n| a | b |\n|---|---|"},
      {"text\n\n| a | b |\n|---|---|", "text\n\n| a | b |\n|---|---|"},
      {"| a | b |\n|---|---|\ntext", "| a | b |\n|---|---|\ntext"},
      {"text\n| a | b |\n|--|--|", "text\n| a | b |\n|--|--|"},                 // two hyphens
      {"text\na | b\n-----", "text\na | b\n-----"},                             // no pipe in the delimiter
      {"text\na | b\n :---: | ---: ", "text\n\na | b\n :---: | ---: "},          // colons, spaces, no outer pipes
      {"text\n| a | b |\n|---||---|", "text\n| a | b |\n|---||---|"},           // an empty cell
      {"text\n    | a | b |\n|---|---|", "text\n    | a | b |\n|---|---|"},     // indented by four
      {"text\n\t| a | b |\n|---|---|", "text\n\t| a | b |\n|---|---|"},         // indented by a tab
      {"```\ntext\n| a |\n|---|\n```", "```\ntext\n| a |\n|---|\n```"},
      {"```\n~~~\nx\n| a |\n|---|", "```\n~~~\nx\n| a |\n|---|"},               // tilde does not close backticks
      {"````\n```\nx\n| a |\n|---|", "````\n```\nx\n| a |\n|---|"},             // three do not close four
      {"```\n``` js\nx\n| a |\n|---|", "```\n``` js\nx\n| a |\n|---|"},         // an info string does not close
      {"```\ncode\n```\nx\n| a |\n|---|", "```\ncode\n```\nx\n\n| a |\n|---|"},
      {"a\r\nb\rc", "a\nb\nc"},
  };
  for (const Case& c : cases) EXPECT_EQ(separateReplyTables(QString::fromUtf8(c.content)).toStdString(), c.prepared) << c.content;
}

TEST(ReplyTablePreparer, PreparesAGrowingMessageAsTheWholeTextWouldBe) {
  // Tables whose delimiter row arrives later, fences opened and closed by other runs, CR LF cut
  // between two updates, and lone CRs.
  const QString text = QStringLiteral(
      "开头\r\n| a | b |\r\n|---|---|\r\n| 1 | 2 |\r\n文字\n| c |\n|:---:|\n\n"
      "```\n~~~\n| x |\n|---|\n```\n后文\r| y | z |\r| --- | ---: |\r"
      "````\n```\n| q |\n|---|\n````\n段落\n    | indented |\n|---|\n结尾 | end\n---|---\n");
  QString repeated;
  for (int i = 0; i < 8; ++i) repeated += text;
  ReplyTablePreparer preparer;
  for (qsizetype length = 0; length <= repeated.size(); ++length) {
    const QString part = repeated.left(length);
    ASSERT_EQ(preparer.prepare(part), separateReplyTables(part)) << "at " << length;
  }
  EXPECT_GT(preparer.settledLength(), repeated.size() - 40);
  // A text that does not extend the kept lines is prepared afresh.
  const QString other = QStringLiteral("另一段\n| a |\n|---|");
  EXPECT_EQ(preparer.prepare(other), separateReplyTables(other));
  EXPECT_EQ(preparer.settledLength(), QStringLiteral("另一段\n").size());
}

// A growing message that needs no line inserted (tables after an empty line, fences, lists) comes
// back as itself at every length, not as a copy of its kept lines joined with the rest.
TEST(ReplyTablePreparer, GivesAGrowingMessageThatNeedsNoChangeBackAsItself) {
  const QString text = QStringLiteral("## 第 1 节\n\n说明 **加粗** `代码`\n\n- 第一项\n- 第二项\n\n| 列一 | 列二 |\n|---|---|\n| 1 | 2 |\n\n"
                                      "```cpp\nint a = 1; // | 注释\n```\n\n").repeated(6);
  ReplyTablePreparer preparer;
  for (qsizetype length = 0; length <= text.size(); ++length) {
    const QString part = text.left(length);
    const QString prepared = preparer.prepare(part);
    ASSERT_EQ(prepared, separateReplyTables(part)) << "at " << length;
    ASSERT_EQ(prepared.constData(), part.constData()) << "copied at " << length;
  }
  EXPECT_GT(preparer.settledLength(), text.size() - 40);
}

TEST(MeasureReplyTables, TakesTheLargestTableAlsoInQuotesAndLists) {
  EXPECT_EQ(measureReplyTables(QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |")), (ReplyTableMeasure{2, 2}));
  EXPECT_EQ(measureReplyTables(QStringLiteral("> | a | b | c |\n> |---|---|---|\n> | 1 | 2 | 3 |\n\n"
                                              "- item\n\n  | a |\n  |---|\n  | 1 |\n  | 2 |\n  | 3 |")),
            (ReplyTableMeasure{3, 3}));
  EXPECT_EQ(measureReplyTables(QStringLiteral("no tables")), (ReplyTableMeasure{0, 0}));
}

TEST(ReplyTableLayout, DependsOnColumnsWidthAndRows) {
  EXPECT_FALSE(replyTableLayout({3, 2}, 200).compact);
  EXPECT_FALSE(replyTableLayout({3, 4}, 480).compact);
  EXPECT_FALSE(replyTableLayout({3, 4}, std::nullopt).compact);
  EXPECT_EQ(replyTableLayout({3, 4}, 479), (ReplyTableLayout{true, 8, 5, false}));
  EXPECT_TRUE(replyTableLayout({3, 5}, std::nullopt).compact);
  EXPECT_FALSE(replyTableLayout({7, 2}, 900).striped);
  EXPECT_EQ(replyTableLayout({8, 2}, 900), (ReplyTableLayout{false, 12, 9, true}));
}

TEST(BrowsableReplyLink, OpensOnlyWebAddressesWithAHost) {
  EXPECT_TRUE(browsableReplyLink(QStringLiteral("https://example.com/a")));
  EXPECT_TRUE(browsableReplyLink(QStringLiteral("HTTP://example.com")));
  EXPECT_FALSE(browsableReplyLink(QStringLiteral("mailto:a@b.c")));
  EXPECT_FALSE(browsableReplyLink(QStringLiteral("https://")));
  EXPECT_FALSE(browsableReplyLink(QStringLiteral("file:///etc/passwd")));
  EXPECT_FALSE(browsableReplyLink(QStringLiteral("not a url")));
}

}  // namespace
}  // namespace app
