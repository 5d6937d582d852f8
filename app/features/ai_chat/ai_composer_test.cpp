#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "app/core/ai_chat_session/ai_chat_controller_test_support.h"
#include "app/core/ai_gateway/testing/loopback_http_server.h"
#include "app/features/ai_chat/ai_chat_window_page.h"
#include "app/features/ai_chat/ai_composer.h"

// The composer on the chat page over the real controller and gateway, against a loopback
// provider that answers from a script.
namespace app {
namespace {

using common::Json;

QByteArray answer(const std::string& text) {
  return QByteArray::fromStdString(
      Json{{"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", text}}}}})}}.dump());
}

class AiComposerTest : public ::testing::Test, public testing::ChatFixture {
 protected:
  void SetUp() override {
    catalog.catalog.providers = {testing::chatProvider("local", server.baseUrl(), {testing::chatModel("tiny")})};
    catalog.catalog.activeProviderId = "local";
    start();
    AiChatWindowPageDependencies d;
    d.controller = controller.get();
    page = new AiChatWindowPage(std::move(d), &window);
    window.resize(900, 640);
    page->resize(900, 640);
    window.show();
    QCoreApplication::processEvents();
  }
  QToolButton* sendButton() const { return page->findChild<QToolButton*>(QStringLiteral("ai-composer-send")); }
  bool waitUntilIdle() {
    return QTest::qWaitFor([this] { return !controller->state().sending; }, 10'000);
  }

  LoopbackHttpServer server;
  QWidget window;
  AiChatWindowPage* page = nullptr;
};

TEST_F(AiComposerTest, EnterSendsTheDraftAndABlankDraftStaysUnsent) {
  AiDraftField* field = page->draftField();
  field->setFocus();
  QTest::keyClick(field, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(active().messages.empty());

  server.enqueue(LoopbackHttpServer::json(200, answer("你好！")));
  field->insertPlainText(QStringLiteral("说一声你好"));  // typed through the input method
  EXPECT_EQ(sendButton()->toolTip(), QStringLiteral("发送"));
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(waitUntilIdle());
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(server.requests()[0].body.contains("说一声你好"));
  ASSERT_EQ(active().messages.size(), 2u);
  EXPECT_EQ(active().messages[1].content, QStringLiteral("你好！"));
  EXPECT_TRUE(field->toPlainText().isEmpty());
}

TEST_F(AiComposerTest, TheSendButtonStopsARunningReply) {
  LoopbackHttpServer::Reply silent;
  silent.silent = true;
  server.enqueue(silent);
  QTest::keyClicks(page->draftField(), "ask");
  QTest::mouseClick(sendButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([this] { return controller->state().sending; }, 5'000));
  QCoreApplication::processEvents();
  EXPECT_EQ(sendButton()->toolTip(), QStringLiteral("停止生成"));
  QTest::keyClick(page->draftField(), Qt::Key_Return);  // Enter does nothing while a reply runs
  QTest::mouseClick(sendButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntilIdle());
  EXPECT_LE(server.requests().size(), 1u) << "the stopped request may not have arrived; nothing more was sent";
  QCoreApplication::processEvents();
  EXPECT_EQ(sendButton()->toolTip(), QStringLiteral("发送"));
}

}  // namespace
}  // namespace app
