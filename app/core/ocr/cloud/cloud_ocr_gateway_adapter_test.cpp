// Cloud OCR through the real AI gateway to a loopback provider: the request that leaves, the
// reply parsed, and a provider failure carried into the OCR failure.
#include "app/core/ocr/cloud/ai_chat_gateway_cloud_ocr_adapter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "app/core/ai/catalog/configured_ai_catalog_codec.h"
#include "common/json.h"
#include "common/wait_for_task.h"
#include "tests/support/http/loopback_http_server.h"

namespace app {
using tolvane::test::HttpReply;
using tolvane::test::HttpRequest;
using tolvane::test::LoopbackHttpServer;
namespace {

using common::Json;
using common::waitForTask;

class LoopbackCatalog : public AiProviderCatalogSource {
 public:
  QCoro::Task<ConfiguredAiCatalog> load() override { co_return configuredAiCatalogFromJson(catalog); }
  QCoro::Task<std::optional<QString>> readApiKey(QString providerId) override {
    co_return providerId == "vision" ? std::optional<QString>("sk-ocr") : std::nullopt;
  }
  Json catalog;
};

class CloudOcrGatewayAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    catalog.catalog = Json::parse(R"({"providers":[{"id":"vision","credential_ready":true,"timeout_seconds":20,"models":[
        {"id":"v","name":"Vision V","input_types":["image"],"capabilities":["textInput","imageInput","ocr","aiChat"]}]}]})");
    catalog.catalog["providers"][0]["base_url"] = (server.baseUrl() + "/v1/").toStdString();
    ASSERT_TRUE(dir.isValid());
    QImage pixel(2, 2, QImage::Format_RGB32);
    pixel.fill(Qt::white);
    input.kind = ToolInputKind::uploadedImage;
    input.path = dir.filePath("shot.png");
    ASSERT_TRUE(pixel.save(input.path, "PNG"));
  }
  CloudOcrResult recognize() { return waitForTask(backend.recognize({}, input, "v", "vision")); }

  LoopbackHttpServer server;
  LoopbackCatalog catalog;
  ai::AiChatGateway gateway{catalog};
  AiChatGatewayCloudOcrAdapter adapter{gateway};
  CloudOcrBackend backend{catalog, adapter};
  QTemporaryDir dir;
  ToolInput input;
};

TEST_F(CloudOcrGatewayAdapterTest, SendsOneVisionRequestAndParsesTheAnswer) {
  Json reply{{"choices", Json::array({{{"message", {{"role", "assistant"},
                                                    {"content", R"({"text":"第一行\r\n第二行","languageHint":"zh","warnings":[]})"}}}}})}};
  server.enqueue(HttpReply::json(200, QByteArray::fromStdString(reply.dump())));

  const CloudOcrResult result = recognize();
  EXPECT_EQ(result.text, "第一行\n第二行");
  EXPECT_EQ(result.providerId, "vision");
  EXPECT_EQ(result.modelAlias, "Vision V");
  EXPECT_GE(result.elapsedMs, 0);

  ASSERT_EQ(server.requests().size(), 1u);
  const HttpRequest sent = server.requests()[0];
  EXPECT_EQ(sent.path, "/v1/chat/completions");
  EXPECT_EQ(sent.headers.value("authorization"), "Bearer sk-ocr");
  const Json body = Json::parse(sent.body.toStdString());
  EXPECT_EQ(body["model"], "v");
  EXPECT_FALSE(body.contains("tools"));
  ASSERT_EQ(body["messages"].size(), 2u);
  EXPECT_EQ(QString::fromStdString(body["messages"][0]["content"].get<std::string>()), CloudOcrBackend::systemPrompt());
  const std::string userMessage = body["messages"][1].dump();
  EXPECT_NE(userMessage.find("data:image/png;base64,"), std::string::npos);
  EXPECT_NE(userMessage.find("请识别这张图片中的文字"), std::string::npos);
}

TEST_F(CloudOcrGatewayAdapterTest, AProviderRefusalKeepsTheGatewayFailure) {
  server.enqueue(HttpReply::json(401, R"({"error":{"message":"bad key","type":"invalid_request_error"}})"));
  try {
    recognize();
    FAIL() << "a refused key gave a result";
  } catch (const CloudOcrFailure& failure) {
    EXPECT_EQ(failure.code(), CloudOcrFailureCode::authenticationFailed);
    EXPECT_EQ(failure.userMessage(), "云端 OCR 认证失败，请检查凭证或模型权限");
    ASSERT_TRUE(failure.providerFailure());
    EXPECT_EQ(failure.providerFailure()->code(), ai::AiFailureCode::authenticationFailed);
    EXPECT_EQ(failure.providerFailure()->statusCode(), 401);
    EXPECT_TRUE(failure.providerFailure()->hasProviderResponse());
  }
}

TEST_F(CloudOcrGatewayAdapterTest, TheProvidersTimeLimitCancelsTheExchange) {
  catalog.catalog["providers"][0]["timeout_seconds"] = 1;
  HttpReply silent;
  silent.silent = true;
  server.enqueue(silent);
  common::CancelToken token;
  try {
    waitForTask(backend.recognize(token, input, "v", "vision"));
    FAIL() << "a silent provider gave a result";
  } catch (const CloudOcrFailure& failure) {
    EXPECT_EQ(failure.code(), CloudOcrFailureCode::timedOut);
  }
  EXPECT_TRUE(token.isCancelled());
}

}  // namespace
}  // namespace app
