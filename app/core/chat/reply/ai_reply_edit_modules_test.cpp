#include <gtest/gtest.h>

#include <QFile>

#include "app/core/chat/reply/ai_reply_edit_document.h"
#include "app/core/chat/reply/ai_reply_edit_test_reply.h"

namespace app {
namespace {

QString golden(const char* name) {
  QFile file(qEnvironmentVariable("REPLY_EDIT_TESTDATA") + u'/' + QString::fromLatin1(name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return QString::fromUtf8(file.readAll());
}

QString failureOf(const AiReplyEditRequest& request, const QString& answer) {
  try {
    request.merge(answer);
  } catch (const AiReplyEditFormatError& error) {
    return error.message();
  }
  return QStringLiteral("merged");
}

QString answerFor(const QString& version, const QString& updates) {
  return QStringLiteral(R"({"version":"%1","updates":[%2]})").arg(version, updates);
}

TEST(AiReplyEditModulesTest, EditedTableAndImageGiveTheGoldenRequestAndMerge) {
  testing::ReplyEditFixture fixture;
  const auto request = fixture.editedRequest();
  EXPECT_EQ(request->text(), fixture.filled(golden("edit_request_text.golden"), fixture.version()));
  EXPECT_EQ(request->protocol(), fixture.filled(golden("edit_request_protocol.golden"), fixture.version()));
  ASSERT_EQ(request->selectedImages().size(), 1u);
  EXPECT_EQ(request->selectedImages()[0].assetId, QStringLiteral("apple"));

  const QString answer = QStringLiteral("```json\n") + fixture.cannedAnswer() + QStringLiteral("\n```");
  EXPECT_EQ(request->merge(answer), fixture.filled(golden("edit_merged_reply.golden"), fixture.version()));
}

TEST(AiReplyEditModulesTest, AnswersOutsideTheContractAreRefusedWithTheirReason) {
  testing::ReplyEditFixture fixture;
  const auto request = fixture.editedRequest();
  const QString v = fixture.version();
  const QString block = QStringLiteral(R"({"id":"content-2","markdown":"t"})");
  const QString picture = QStringLiteral(R"({"id":"image-1","markdown":"p"})");
  struct Case {
    QString answer;
    const char* failure;
  };
  const std::vector<Case> cases = {
      {QStringLiteral("```") + answerFor(v, block + u',' + picture) + QStringLiteral("```"), "AI 返回的内容无法对应到选中模块"},
      {QStringLiteral("not json"), "AI 返回的内容无法对应到选中模块"},
      {QStringLiteral("[]"), "AI 返回的版本或模块格式不匹配"},
      {QStringLiteral(R"({"updates":[]})"), "AI 返回的版本或模块格式不匹配"},
      {QStringLiteral(R"({"version":7,"updates":[]})"), "AI 返回的版本或模块格式不匹配"},
      {answerFor(v + u'x', block + u',' + picture), "AI 返回的版本或模块格式不匹配"},
      {QStringLiteral(R"({"version":"%1","updates":{}})").arg(v), "AI 返回的版本或模块格式不匹配"},
      {answerFor(v, block + u',' + block), "AI 返回了重复或未选中的模块"},
      {answerFor(v, block + u',' + QStringLiteral(R"({"id":"content-1","markdown":"x"})")), "AI 返回了重复或未选中的模块"},
      {answerFor(v, QStringLiteral(R"({"id":"content-2","markdown":3})")), "AI 返回了重复或未选中的模块"},
      {answerFor(v, block), "AI 返回的选中模块不完整"},
  };
  for (const Case& c : cases) EXPECT_EQ(failureOf(*request, c.answer), QString::fromUtf8(c.failure)) << c.answer.toStdString();
}

TEST(AiReplyEditModulesTest, MergesKeepBlankLinesAndPlaceImageTexts) {
  ToolInput shown;
  shown.assetId = QStringLiteral("a");
  shown.path = QStringLiteral("/p/a.png");
  ToolInput unshown;
  unshown.assetId = QStringLiteral("b");
  unshown.path = QStringLiteral("/p/b.png");
  AiReplyEditDocument document(QStringLiteral("one\n\ntwo\n\n![a](/p/a.png)\n\nthree\n\n![again](/p/a.png)\n\nend"),
                               {shown, unshown});
  document.selectedBlocks.insert(1);
  document.selectedImages = {0, 1};
  const auto request = document.buildRequest(QStringLiteral("m"), QStringLiteral("v"));
  ASSERT_EQ(request->targets().size(), 3u);
  EXPECT_EQ(request->targets()[1].blockIds, (QStringList{"content-3", "content-5"}));
  EXPECT_TRUE(request->targets()[2].blockIds.isEmpty());

  const QString updates = QStringLiteral(R"J({"id":"content-2","markdown":"TWO\n\n\n"},{"id":"image-1","markdown":"![new](/p/a.png)"},)J");
  EXPECT_EQ(request->merge(answerFor("v", updates + QStringLiteral(R"({"id":"image-2","markdown":"caption b"})"))),
            QStringLiteral("one\n\nTWO\n\n![new](/p/a.png)\n\nthree\n\n![again](/p/a.png)\n\nend\n\ncaption b"));
  EXPECT_EQ(request->merge(answerFor("v", updates + QStringLiteral(R"({"id":"image-2","markdown":"  "})"))),
            QStringLiteral("one\n\nTWO\n\n![new](/p/a.png)\n\nthree\n\n![again](/p/a.png)\n\nend"));
}

TEST(AiReplyEditModulesTest, TextWritesNotesAfterTheirModule) {
  AiReplyEditDocument document(QStringLiteral("alpha\n\nbeta\n"), {});
  document.addNote({.block = 0});
  document.addNote({.block = 0});
  document.notes()[0].text = QStringLiteral("n1");
  document.notes()[1].text = QStringLiteral("n2");
  document.selectedBlocks.insert(1);
  const QString text = document.buildRequest(QStringLiteral("m"), QStringLiteral("v"))->text();
  EXPECT_TRUE(text.contains(QStringLiteral("alpha\n\n\n\n〔1〕内容块 1：alpha：n1\n〔2〕内容块 1：alpha：n2\n\n### 内容 2")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("### 内容 2\n\nbeta\n\n\n")));
}

TEST(AiReplyEditModulesTest, FingerprintsFollowTheAttachmentOrder) {
  ToolInput a;
  a.assetId = QStringLiteral("a");
  ToolInput b;
  b.assetId = QStringLiteral("b");
  const QString forward = AiReplyEditRequest::fingerprint(QStringLiteral("x"), {a, b});
  EXPECT_EQ(forward.size(), 64);
  EXPECT_NE(forward, AiReplyEditRequest::fingerprint(QStringLiteral("x"), {b, a}));
}

}  // namespace
}  // namespace app
