#include <gtest/gtest.h>

#include "app/core/chat/session/ai_chat_config_messages.h"
#include "app/core/ai/gateway/testing/gateway_test_support.h"
#include "common/wait_for_task.h"
#include "platform/engine/method_channel.h"

namespace app {
namespace {

TEST(AiChatConfigGatewayTest, AsksTheMainWindowAndReadsKeysLocally) {
  ai::testing::MemoryKeys keys;
  keys.keys["p"] = "sk-here";
  common::Json reply = common::Json::parse(R"({"providers":[{"id":"p","name":"P","enabled":true,"has_key":true}],
                                               "active_provider_id":"p"})");
  std::vector<QString> asked;
  AiChatConfigGateway gateway(
      [&](DesktopWindowKind kind, MessageName name, common::Json payload) -> QCoro::Task<common::Json> {
        const QString method = name.toQString();
        asked.push_back(desktopWindowKindName(kind) + ":" + method + ":" + QString::fromStdString(payload.dump()));
        co_return reply;
      },
      keys);
  const ConfiguredAiCatalog catalog = common::waitForTask(gateway.load());
  ASSERT_EQ(catalog.providers.size(), 1u);
  EXPECT_EQ(catalog.activeProviderId, "p");
  EXPECT_EQ(asked, (std::vector<QString>{"aiChat:aiChat.configRequested:{}"}));
  EXPECT_EQ(common::waitForTask(gateway.readApiKey("p")), "sk-here");

  reply = common::Json::array();
  EXPECT_TRUE(common::waitForTask(gateway.load()).providers.empty());
}

TEST(AiChatConfigGatewayTest, AnErrorReplyPassesOn) {
  ai::testing::MemoryKeys keys;
  AiChatConfigGateway gateway(
      [](DesktopWindowKind, MessageName, common::Json) -> QCoro::Task<common::Json> {
        throw std::runtime_error("AI_CHAT_CONFIG_UNAVAILABLE");
        co_return common::Json();
      },
      keys);
  EXPECT_THROW(common::waitForTask(gateway.load()), std::runtime_error);
}

}  // namespace
}  // namespace app
