#include <gtest/gtest.h>

#include "app/core/ai/catalog/cloud_credential_store.h"
#include "app/core/ai/gateway/testing/gateway_test_support.h"
#include "app/core/ai/gateway/testing/llama_server_suite.h"
#include "app/core/foundation/storage/secure_secret_store.h"
#include "common/uuid.h"
#include "common/wait_for_task.h"
#include "platform/plugins/secure_storage/secure_storage.h"

// Against llama.cpp's own OpenAI-compatible server on a tiny random-weight model.
namespace app::ai {
namespace {

using testing::chatRequest;
using testing::MemoryKeys;

class AiLlamaServerTest : public testing::LlamaServerSuite {
 protected:
  void SetUp() override {
    LlamaServerSuite::SetUp();
    if (IsSkipped()) return;
    keys.keys["local"] = "sk-local-test";
    keys.keys["deepseek-local"] = "sk-local-test";
  }
  AiGatewayRequest request(const QString& providerId) const {
    return chatRequest(server().baseUrl(), ConfiguredAiApiFormat::chatCompletions, providerId);
  }

  MemoryKeys keys;
  AiChatGateway gateway{keys};
};

TEST_F(AiLlamaServerTest, UnstreamedCompletion) {
  const auto response = common::waitForTask(gateway.send(request("local"), {}));
  EXPECT_FALSE(response.content.isEmpty());
  EXPECT_TRUE(response.toolCalls.empty());
  EXPECT_GT(response.promptTokens.value_or(0), 0);
  EXPECT_EQ(response.completionTokens, 8);  // the model never stops early; max_tokens ends it
}

TEST_F(AiLlamaServerTest, StreamedCompletionMatchesTheUnstreamedOne) {
  const auto whole = common::waitForTask(gateway.send(request("local"), {}));
  const auto outcome = testing::drainStream(gateway, request("deepseek-local"));
  ASSERT_FALSE(outcome.failure) << outcome.failure->what();
  ASSERT_GE(outcome.events.size(), 2u);
  QString text;
  for (std::size_t i = 0; i + 1 < outcome.events.size(); ++i) {
    EXPECT_FALSE(outcome.events[i].done);
    text += outcome.events[i].contentDelta;
  }
  EXPECT_EQ(text.trimmed(), whole.content);
  const auto& final = outcome.events.back();
  EXPECT_TRUE(final.done);
  EXPECT_EQ(final.completionTokens, 8);
  EXPECT_GT(final.promptTokens.value_or(0), 0);
}

TEST_F(AiLlamaServerTest, RequestWithAToolDefinition) {
  auto withTool = request("local");
  withTool.tools = {AiToolWireDefinition{
      "file.read", "读取文件", common::Json::parse(R"({"type":"object","properties":{"path":{"type":"string"}},"required":["path"]})")}};
  const auto response = common::waitForTask(gateway.send(withTool, {}));
  EXPECT_FALSE(response.content.isEmpty() && response.toolCalls.empty());
  for (const auto& call : response.toolCalls) EXPECT_EQ(call.name, "file.read");
}

TEST_F(AiLlamaServerTest, AWrongKeyIsAnAuthenticationFailure) {
  keys.keys["local"] = "sk-wrong";
  try {
    common::waitForTask(gateway.send(request("local"), {}));
    FAIL() << "the server accepted a wrong key";
  } catch (const AiGatewayFailure& failure) {
    EXPECT_EQ(failure.statusCode(), 401);
    EXPECT_EQ(failure.code(), AiFailureCode::authenticationFailed);
    EXPECT_FALSE(failure.providerResponseBody()->contains("sk-wrong"));
  }
}

TEST_F(AiLlamaServerTest, TheKeyComesFromTheSecureStore) {
  platform::SecureStorage storage;
  SecureSecretStore secrets(storage);
  CloudCredentialStore credentials(secrets);
  AiChatGateway secured(credentials);
  const QString providerId = "local-" + common::uuidV4();  // the keyring outlives one run
  common::waitForTask(credentials.writeApiKey(providerId, "sk-local-test"));
  const auto response = common::waitForTask(secured.send(request(providerId), {}));
  EXPECT_FALSE(response.content.isEmpty());
  common::waitForTask(credentials.remove(providerId, "apiKey"));
  try {
    common::waitForTask(secured.send(request(providerId), {}));
    FAIL() << "sent without a key";
  } catch (const AiGatewayFailure& failure) {
    EXPECT_EQ(failure.message(), "请先在设置中配置 AI API Key");
  }
}

}  // namespace
}  // namespace app::ai
