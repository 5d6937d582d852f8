#include <gtest/gtest.h>

#include "app/core/chat/reply/ai_reply_edit_document.h"

namespace app {
namespace {

QStringList blockTexts(const QString& markdown) {
  QStringList texts;
  for (const AiReplyEditBlock& block : AiReplyEditDocument::split(markdown)) texts.append(block.markdown);
  return texts;
}

ToolInput image(const QString& id, const QString& path) {
  ToolInput input;
  input.assetId = id;
  input.kind = ToolInputKind::uploadedImage;
  input.path = path;
  return input;
}

TEST(AiReplyEditSplitTest, BlocksFollowParagraphsListsQuotesTablesAndFences) {
  struct Case {
    const char* name;
    QString markdown;
    QStringList blocks;
  };
  const std::vector<Case> cases = {
      {"two paragraphs", "a\n\nb\n", {"a\n\n", "b\n"}},
      {"loose numbered list", "1. one\n\n2. two\n", {"1. one\n\n2. two\n"}},
      {"quote of two paragraphs", "> one\n\n> two\n", {"> one\n\n> two\n"}},
      {"table between lines", "intro\n| a | b |\n| --- | --- |\n| 1 | 2 |\nend\n",
       {"intro\n", "| a | b |\n| --- | --- |\n| 1 | 2 |\n", "end\n"}},
      {"short separator is no table", "intro\n| a | b |\n| -- | - |\n", {"intro\n| a | b |\n| -- | - |\n"}},
      {"four backticks not closed by three", "````\n```\nx\n\ny\n````\nafter\n", {"````\n```\nx\n\ny\n````\nafter\n"}},
      {"tilde fence not closed by backticks", "~~~\n```\n\ntext\n", {"~~~\n```\n\ntext\n"}},
      {"backticks with a word do not close", "```\n```js\n\nz\n", {"```\n```js\n\nz\n"}},
      {"fence begins a block", "text\n```\ncode\n```\n", {"text\n", "```\ncode\n```\n"}},
      {"two blank lines", "a\n\n\nb", {"a\n\n", "\nb"}},
      {"three blank lines", "a\n\n\n\nb", {"a\n\n", "\n\n", "b"}},
      {"carriage returns", "a\r\n\r\nb\r\n", {"a\r\n\r\n", "b\r\n"}},
      {"empty reply", "", {""}},
  };
  for (const Case& c : cases) {
    const QStringList blocks = blockTexts(c.markdown);
    EXPECT_EQ(blocks, c.blocks) << c.name;
    EXPECT_EQ(blocks.join(QString()), c.markdown) << c.name;
  }
}

TEST(AiReplyEditBlockTest, CellsKeepEscapesAndUpdatesPadAndEscape) {
  EXPECT_EQ(AiReplyEditBlock::splitCells(QStringLiteral("| a \\| b | c |")), (QStringList{"a \\| b", "c"}));
  EXPECT_EQ(AiReplyEditBlock::splitCells(QStringLiteral("| a \\\\| b |")), (QStringList{"a \\\\", "b"}));
  EXPECT_TRUE(AiReplyEditBlock::isSeparator(QStringLiteral("| :--- | ---: |")));
  EXPECT_FALSE(AiReplyEditBlock::isSeparator(QStringLiteral("| -- | --- |")));

  AiReplyEditBlock table{QStringLiteral("| a | b |\n| --- | --- |\n| 1 | 2 |\n| 3 | 4 |\n\n")};
  ASSERT_TRUE(table.isTable());
  table.updateCell(2, 3, QStringLiteral("x|y\nz"));
  EXPECT_EQ(table.markdown, QStringLiteral("| a | b |\n| --- | --- |\n| 1 | 2 |\n| 3 | 4 |  | x\\|y z |\n\n"));
  EXPECT_EQ(table.rows().at(2), (QStringList{"3", "4", "", "x\\|y z"}));
  table.updateCell(9, 0, QStringLiteral("out of range"));
  EXPECT_EQ(table.rows().size(), 3u);
}

TEST(AiReplyEditDocumentTest, EditsKeepEndingsAndRemovalsUndoWithTheirSelection) {
  AiReplyEditDocument document(QStringLiteral("a\n\nb\n\nc\n\n![i](/p/one.png)\n"), {image("i1", "/p/one.png")});
  document.updateBlock(0, QStringLiteral("new\n"));
  EXPECT_EQ(document.blocks()[0].markdown, QStringLiteral("new\n\n"));
  EXPECT_TRUE(document.selectedBlocks.contains(0));

  document.selectedBlocks.insert(1);
  document.removeBlock(1);
  document.removeImageModule(0);
  document.removeBlock(1);
  EXPECT_FALSE(document.selectedBlocks.contains(1));
  document.selectedImages.insert(0);  // ticked while removed: undo restores the state of its removal
  document.undoRemoval();
  EXPECT_TRUE(document.removedImages().empty());
  document.undoRemoval();
  EXPECT_TRUE(document.removedBlocks().empty());
  EXPECT_TRUE(document.selectedBlocks.contains(1));
  EXPECT_FALSE(document.canUndoRemoval());
  document.undoRemoval();
  document.removeBlock(42);
  document.updateBlock(-1, QStringLiteral("x"));
  EXPECT_FALSE(document.canUndoRemoval());
}

TEST(AiReplyEditDocumentTest, NotesAreNumberedOnceAndLocated) {
  AiReplyEditDocument document(QStringLiteral("intro\n\n| h1 | h2 |\n| --- | --- |\n| v1 | v2 |\n"),
                               {image("i1", "/p/one.png")});
  const AiReplyEditNote first = document.addNote({.imageId = QStringLiteral("i1")});
  EXPECT_EQ(first.number, 1);
  EXPECT_TRUE(document.selectedImages.contains(0));
  document.notes().clear();
  EXPECT_EQ(document.addNote({.block = 0}).number, 2);
  EXPECT_EQ(document.noteLocation(document.notes().back()), QStringLiteral("内容块 1：intro"));

  const AiReplyEditNote cell = document.addNote({.block = 1, .row = 1, .column = 1});
  EXPECT_EQ(document.noteLocation(cell), QStringLiteral("内容块 2，数据第 1 行，第 2 列：v2"));
  const AiReplyEditNote header = document.addNote({.block = 1, .row = 0, .column = 0});
  EXPECT_EQ(document.noteLocation(header), QStringLiteral("内容块 2，表头，第 1 列：h1"));
  const AiReplyEditNote gone = document.addNote({.block = 1, .row = 5, .column = 0});
  EXPECT_EQ(document.noteLocation(gone).left(20), QStringLiteral("内容块 2（原表格位置已改变）：| h1 | h2 |").left(20));
  EXPECT_EQ(document.noteLocation(AiReplyEditNote{9, {}, {}, {}, QStringLiteral("nope"), {}}), QStringLiteral("已移除图片"));

  document.notes()[1].text = QStringLiteral("  check  ");
  EXPECT_EQ(document.notesForBlock(1), QStringList{QStringLiteral("〔3〕内容块 2，数据第 1 行，第 2 列：v2：check")});
}

TEST(AiReplyEditDocumentTest, ImageReferencesAreFoundInEverySpellingAndReplaced) {
  const QString path = QStringLiteral("C:\\pics\\cat.png");
  const QString text = QStringLiteral("![a](C:/pics/cat.png) ![b](<C:\\pics\\cat.png>) ![c](file:///C:/pics/cat.png) "
                                      "![d](C:/other.png)");
  EXPECT_EQ(AiReplyEditDocument::replaceImageReference(text, path, std::nullopt), QStringLiteral("   ![d](C:/other.png)"));
  EXPECT_EQ(AiReplyEditDocument::replaceImageReference(QStringLiteral("![a](C:/pics/cat.png)"), path, QStringLiteral("D:\\new one.png")),
            QStringLiteral("![a](<D:\\new one.png>)"));
  EXPECT_EQ(AiReplyEditDocument::replaceImageReference(text, path, path), text);
  EXPECT_EQ(AiReplyEditDocument::replaceImageReference(QStringLiteral("![x](file://%zz)"), path, std::nullopt),
            QStringLiteral("![x](file://%zz)"));

  AiReplyEditDocument document(QStringLiteral("x\n\n![a](/p/one.png)\n\ny\n"), {image("i1", "/p/one.png")});
  document.addNote({.imageId = QStringLiteral("i1")});
  EXPECT_EQ(document.imageBlocks(0), std::vector<int>{1});
  EXPECT_TRUE(document.isImageBlock(1));
  EXPECT_FALSE(document.isImageBlock(0));
  document.replaceImage(0, image("i2", "/p/edited one.png"));
  EXPECT_EQ(document.blocks()[1].markdown, QStringLiteral("![a](</p/edited one.png>)\n\n"));
  EXPECT_EQ(document.notes()[0].imageId, QStringLiteral("i2"));
}

TEST(AiReplyEditDocumentTest, RequestsLeaveOutRemovedModulesAndTheirImages) {
  AiReplyEditDocument document(QStringLiteral("a\n\n![i](/p/one.png)\n\nb\n"), {image("i1", "/p/one.png")});
  auto untouched = document.buildRequest(QStringLiteral("m1"), QStringLiteral("v"));
  EXPECT_FALSE(untouched->hasTargets());
  EXPECT_FALSE(untouched->localOnly());

  document.removeImageModule(0);
  auto removal = document.buildRequest(QStringLiteral("m1"), QStringLiteral("v"));
  EXPECT_TRUE(removal->localOnly());
  EXPECT_EQ(removal->markdown(), QStringLiteral("a\n\nb\n"));
  EXPECT_TRUE(removal->keptImages().empty());

  document.instruction = QStringLiteral("shorter");
  EXPECT_FALSE(document.buildRequest(QStringLiteral("m1"), QStringLiteral("v"))->localOnly());
}

}  // namespace
}  // namespace app
