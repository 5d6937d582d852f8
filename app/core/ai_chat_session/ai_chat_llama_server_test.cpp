#include <gtest/gtest.h>

#include "app/core/ai_chat_session/ai_chat_controller_test_support.h"
#include "app/core/ai_gateway/testing/llama_server_process.h"

// A question streamed from llama.cpp's own server into the conversation, through the controller.
namespace app {
namespace {

class AiChatLlamaServerTest : public ::testing::Test, public testing::ChatFixture {
 protected:
  static void SetUpTestSuite() {
    server_ = new ai::testing::LlamaServerProcess;
    if (!server_->start()) {
      delete server_;
      server_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!server_) GTEST_SKIP() << "llama-server is not built (scripts/bootstrap builds it) or did not start";
    // The gateway streams only for this provider family.
    catalog.catalog.providers = {testing::chatProvider("deepseek-local", server_->baseUrl(), {testing::chatModel("tiny")})};
    catalog.catalog.activeProviderId = "deepseek-local";
  }

  static ai::testing::LlamaServerProcess* server_;
};

ai::testing::LlamaServerProcess* AiChatLlamaServerTest::server_ = nullptr;

TEST_F(AiChatLlamaServerTest, AQuestionStreamsItsDeltasIntoTheConversation) {
  start();
  std::vector<QString> shown;
  QObject::connect(controller.get(), &AiChatController::stateChanged, [&] {
    const auto& messages = active().messages;
    if (messages.size() == 2 && messages[1].status == ChatMessageStatus::sending && !messages[1].content.isEmpty() &&
        (shown.empty() || shown.back() != messages[1].content)) {
      shown.push_back(messages[1].content);
    }
  });
  type("hi");
  send();
  const ChatMessage& reply = lastMessage();
  ASSERT_EQ(reply.status, ChatMessageStatus::complete) << reply.content.toStdString() << server_->log().toStdString();
  EXPECT_GE(shown.size(), 2u);  // the reply grew delta by delta
  for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_TRUE(shown[i].startsWith(shown[i - 1]));
  EXPECT_EQ(reply.content, shown.back());
  EXPECT_EQ(reply.completionTokens, 8);
  EXPECT_GT(reply.promptTokens.value_or(0), 0);
  EXPECT_FALSE(controller->state().sending);
}

}  // namespace
}  // namespace app
