#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include "app/core/chat/session/ai_chat_controller_test_support.h"
#include "app/core/chat/reply/ai_reply_edit_test_reply.h"
#include "tests/support/http/loopback_http_server.h"

// An edit of a reply with a table and a local image, through the real controller and gateway
// against a loopback provider: what the model receives and what the reply becomes.
namespace app {
using tolvane::test::HttpReply;
using tolvane::test::LoopbackHttpServer;
namespace {

using common::Json;

using testing::chatCompletionAnswer;
using testing::replyEditGolden;
using testing::textOfContent;

class AiReplyEditControllerTest : public ::testing::Test, public testing::ChatFixture {
 protected:
  AiReplyEditControllerTest() {
    catalog.catalog.providers = {testing::chatProvider("local", server.baseUrl(), {testing::chatModel("tiny")})};
    catalog.catalog.activeProviderId = "local";
  }
  LoopbackHttpServer server;
};

TEST_F(AiReplyEditControllerTest, TheModelGetsTheGoldenRequestAndTheAnswerIsMergedIntoANewReply) {
  const QString imagePath = dir.filePath(QStringLiteral("apple.png"));
  QImage picture(8, 6, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(imagePath));
  const testing::ReplyEditFixture fixture(imagePath);

  start();
  server.enqueue(HttpReply::json(200, chatCompletionAnswer(fixture.replyText())));
  type(QStringLiteral("列一张水果表"));
  send();
  const ChatMessage source = lastMessage();
  ASSERT_EQ(source.content.toStdString(), fixture.replyText().toStdString());
  const QString version = AiReplyEditRequest::fingerprint(source.content, source.attachments);

  server.enqueue(HttpReply::json(200, chatCompletionAnswer(fixture.cannedAnswer(version))));
  common::waitForTask(controller->sendReplyEdit(fixture.editedRequest(source.id, version)));

  ASSERT_EQ(server.requests().size(), 2u);
  const Json body = Json::parse(server.requests()[1].body.toStdString());
  ASSERT_EQ(body["messages"].size(), 2u);
  const QString system = textOfContent(body["messages"][0]["content"]);
  EXPECT_TRUE(system.endsWith(QStringLiteral("\n\n") + fixture.filled(replyEditGolden("edit_request_protocol.golden"), version)));
  EXPECT_EQ(textOfContent(body["messages"][1]["content"]), fixture.filled(replyEditGolden("edit_request_text.golden"), version));

  EXPECT_EQ(lastMessage().content, fixture.filled(replyEditGolden("edit_merged_reply.golden"), version));
  EXPECT_FALSE(controller->state().composerError);
}

}  // namespace
}  // namespace app
