#include <gtest/gtest.h>

#include "app/core/chat/session/ai_chat_controller_test_support.h"
#include "app/core/chat/session/ai_context_budget.h"
#include "app/core/ai/gateway/testing/llama_server_suite.h"

// A question streamed from llama.cpp's own server into the conversation, through the controller.
namespace app {
namespace {

class AiChatLlamaServerTest : public ai::testing::LlamaServerSuite, public testing::ChatFixture {
 protected:
  void SetUp() override {
    LlamaServerSuite::SetUp();
    if (IsSkipped()) return;
    // The gateway streams only for this provider family.
    catalog.catalog.providers = {testing::chatProvider("deepseek-local", server().baseUrl(), {testing::chatModel("tiny")})};
    catalog.catalog.activeProviderId = "deepseek-local";
  }
};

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
  ASSERT_EQ(reply.status, ChatMessageStatus::complete) << reply.content.toStdString() << server().log().toStdString();
  EXPECT_GE(shown.size(), 2u);  // the reply grew delta by delta
  for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_TRUE(shown[i].startsWith(shown[i - 1]));
  EXPECT_EQ(reply.content, shown.back());
  EXPECT_EQ(reply.completionTokens, 8);
  EXPECT_GT(reply.promptTokens.value_or(0), 0);
  EXPECT_FALSE(controller->state().sending);
}

TEST_F(AiChatLlamaServerTest, AfterEachReplyTheUsageIsTheServersPromptCountPlusTheReply) {
  start();
  std::int64_t previousPrompt = 0;
  for (const char* question : {"hi", "and then?"}) {
    type(question);
    send();
    const ChatMessage& reply = lastMessage();
    ASSERT_EQ(reply.status, ChatMessageStatus::complete) << reply.content.toStdString() << server().log().toStdString();
    ASSERT_GT(reply.promptTokens.value_or(0), previousPrompt) << "the second prompt holds the first exchange";
    previousPrompt = *reply.promptTokens;
    ai::AiGatewayMessage shown;
    shown.role = reply.role;
    shown.content = reply.content;
    const AiContextUsage usage = controller->contextUsage();
    EXPECT_TRUE(usage.reportedByProvider) << question;
    EXPECT_EQ(usage.usedTokens, *reply.promptTokens + messageTokens(shown)) << question;
  }
  type("more");
  EXPECT_FALSE(controller->contextUsage().reportedByProvider);
}

}  // namespace
}  // namespace app
