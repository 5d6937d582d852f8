// The vision backend's checks, parsing, failure mapping, time-out and cancellation with a
// scripted sender; the real gateway path is in cloud_ocr_gateway_adapter_test.cpp.
#include "app/core/ocr/cloud/cloud_ocr_backend.h"

#include <gtest/gtest.h>

#include <QTimer>

#include "app/core/ai/catalog/configured_ai_catalog_codec.h"
#include "app/core/ocr/cloud/cloud_ocr_response_parser.h"
#include "common/async_event.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;
using Code = CloudOcrFailureCode;

class FixedCatalog : public AiProviderCatalogSource {
 public:
  QCoro::Task<ConfiguredAiCatalog> load() override {
    ++loads;
    co_return configuredAiCatalogFromJson(catalog);
  }
  QCoro::Task<std::optional<QString>> readApiKey(QString) override { co_return std::nullopt; }
  Json catalog;
  int loads = 0;
};

class ScriptedSender : public CloudOcrVisionSender {
 public:
  QCoro::Task<CloudOcrVisionReply> send(CloudOcrVisionRequest request, common::CancelToken cancel) override {
    requests.push_back(request);
    if (hang) {
      common::AsyncEvent never;
      cancel.onCancel([never](const QString&) { never.set(); });
      co_await never.wait();
      throw ai::AiGatewayFailure(ai::AiFailureCode::cancelled, "cancelled", false);
    }
    if (failure) throw *failure;
    co_return reply;
  }
  std::vector<CloudOcrVisionRequest> requests;
  CloudOcrVisionReply reply{R"({"text":"第一行\r\n第二行\r","languageHint":" zh ","warnings":[" ",""," blur "]})", 42};
  std::optional<ai::AiGatewayFailure> failure;
  bool hang = false;
};

const char* kCatalog = R"({"providers":[
  {"id":"off","enabled":false,"models":[{"id":"v","input_types":["image"],"capabilities":["imageInput","ocr","aiChat"]}]},
  {"id":"vision","name":"Vision","credential_ready":true,"timeout_seconds":1,
   "models":[{"id":"v","name":"  ","input_types":["image"],"capabilities":["textInput","imageInput","ocr","aiChat"]},
             {"id":"t","capabilities":["textInput","aiChat"]}]},
  {"id":"msg","api_format":"anthropic-messages","credential_ready":true,"models":[{"id":"v","capabilities":["imageInput","ocr"]}]},
  {"id":"pro","preset_id":"tencent-cloud-professional-cn","credential_ready":true},
  {"id":"nokey","models":[{"id":"v","capabilities":["imageInput","ocr"]}]},
  {"id":"off","name":"on","credential_ready":true,"models":[{"id":"v","capabilities":["imageInput","ocr","aiChat"]}]}]})";

class CloudOcrBackendTest : public ::testing::Test {
 protected:
  void SetUp() override { catalog.catalog = Json::parse(kCatalog); }
  CloudOcrResult recognize(const QString& provider, const QString& model, ToolInput input = image()) {
    return waitForTask(backend.recognize(token, input, model, provider));
  }
  Code failureOf(const QString& provider, const QString& model, ToolInput input = image(), QString* message = nullptr) {
    try {
      recognize(provider, model, input);
    } catch (const CloudOcrFailure& f) {
      if (message) *message = f.userMessage();
      return f.code();
    }
    ADD_FAILURE() << "no failure";
    return Code::providerUnavailable;
  }
  static ToolInput image() {
    ToolInput input;
    input.kind = ToolInputKind::uploadedImage;
    input.path = "/tmp/shot.png";
    return input;
  }

  FixedCatalog catalog;
  ScriptedSender sender;
  CloudOcrBackend backend{catalog, sender};
  common::CancelToken token;
};

TEST_F(CloudOcrBackendTest, RecognisesThroughTheGateway) {
  const CloudOcrResult result = recognize("vision", "v");
  EXPECT_EQ(result.text, "第一行\n第二行");
  EXPECT_EQ(result.providerId, "vision");
  EXPECT_EQ(result.modelAlias, "v");  // a blank name reports the id
  EXPECT_EQ(result.elapsedMs, 42);
  ASSERT_EQ(sender.requests.size(), 1u);
  const CloudOcrVisionRequest& sent = sender.requests[0];
  EXPECT_EQ(sent.systemPrompt, CloudOcrBackend::systemPrompt());
  EXPECT_EQ(sent.systemPrompt.size(), 500);
  EXPECT_EQ(sent.userText, "请识别这张图片中的文字，并严格按系统约定返回 JSON。");
  EXPECT_EQ(sent.image.path, "/tmp/shot.png");
  EXPECT_EQ(sent.model.id, "v");

  const std::vector<CloudOcrModelOption> options = waitForTask(backend.availableModels());
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[0].providerId, "vision");
  EXPECT_EQ(options[0].label, "v");
  EXPECT_TRUE(options[0].credentialReady);
  EXPECT_EQ(options[1].providerName, "on");
}

TEST_F(CloudOcrBackendTest, RefusesBeforeAnythingIsSent) {
  ToolInput text = image();
  text.kind = ToolInputKind::text;
  ToolInput blank = image();
  blank.path = "  ";
  EXPECT_EQ(failureOf("vision", "v", text), Code::invalidImage);
  EXPECT_EQ(failureOf("vision", "v", blank), Code::invalidImage);
  EXPECT_EQ(catalog.loads, 0);  // refused before the catalog is read
  QString message;
  EXPECT_EQ(failureOf("missing", "v", image(), &message), Code::configurationMissing);
  EXPECT_EQ(message, "未找到已启用的云端 OCR 供应商");
  EXPECT_EQ(failureOf("msg", "v", image(), &message), Code::unsupportedModel);
  EXPECT_EQ(message, "当前供应商不支持 OpenAI 兼容的云端 OCR");
  EXPECT_EQ(failureOf("pro", "GeneralAccurateOCR"), Code::unsupportedModel);
  EXPECT_EQ(failureOf("nokey", "v", image(), &message), Code::configurationMissing);
  EXPECT_EQ(message, "请先配置云端 OCR 凭证，未授权时不会上传图片");
  EXPECT_EQ(failureOf("vision", "t", image(), &message), Code::unsupportedModel);
  EXPECT_EQ(message, "当前云端模型未声明支持图片输入和 OCR");
  EXPECT_TRUE(sender.requests.empty());
}

TEST_F(CloudOcrBackendTest, GatewayFailuresTimeOutAndCancellation) {
  using ai::AiFailureCode;
  struct Row {
    AiFailureCode gateway;
    Code code;
  };
  const Row rows[] = {{AiFailureCode::unsupportedInput, Code::unsupportedModel}, {AiFailureCode::rateLimited, Code::rateLimited},
                      {AiFailureCode::authenticationFailed, Code::authenticationFailed},
                      {AiFailureCode::providerUnavailable, Code::providerUnavailable}};
  for (const Row& row : rows) {
    sender.failure = ai::AiGatewayFailure(row.gateway, "x", false, {.statusCode = 429, .providerResponseBody = QStringLiteral("{}")});
    const QString name = ai::aiFailureCodeName(row.gateway);
    try {
      recognize("vision", "v");
      ADD_FAILURE() << name.toStdString();
    } catch (const CloudOcrFailure& f) {
      EXPECT_EQ(f.code(), row.code) << name.toStdString();
      ASSERT_TRUE(f.providerFailure());
      EXPECT_EQ(f.providerFailure()->statusCode(), 429);
    }
  }
  sender.failure.reset();

  sender.hang = true;  // the provider's 1 s limit passes
  EXPECT_EQ(failureOf("vision", "v"), Code::timedOut);
  EXPECT_EQ(token.reason(), "cloud OCR timeout");

  common::CancelToken user;
  QTimer::singleShot(50, [user]() mutable { user.cancel("user stopped"); });
  try {
    waitForTask(backend.recognize(user, image(), "v", "vision"));
    ADD_FAILURE() << "not cancelled";
  } catch (const CloudOcrFailure& f) {
    EXPECT_EQ(f.code(), Code::cancelled);
    EXPECT_EQ(f.userMessage(), "已取消云端 OCR 请求");
  }

  ConfiguredAiProvider provider;
  provider.timeoutSeconds = 7200;
  EXPECT_EQ(CloudOcrBackend::timeLimit(provider).count(), 3600);
  provider.timeoutSeconds = 0;
  EXPECT_EQ(CloudOcrBackend::timeLimit(provider).count(), 1);
}

TEST(CloudOcrResponseParserTest, AnswersAndTheirFaults) {
  EXPECT_EQ(CloudOcrResponseParser::parse("```JSON\n{\"text\":\"a\",\"languageHint\":\"en\",\"warnings\":[]}\n```").text, "a");
  EXPECT_EQ(CloudOcrResponseParser::parse("```\n{\"text\":\"\",\"languageHint\":\"\",\"warnings\":[\" w \"]}```").warnings,
            QStringList{"w"});
  const std::pair<const char*, Code> faults[] = {
      {"  ", Code::emptyResponse},
      {"not json", Code::invalidResponse},
      {R"({"text":"a","languageHint":"en","warnings":[1]})", Code::invalidResponse},
      {R"({"text":"a","warnings":[]})", Code::invalidResponse},
      {R"(["a"])", Code::invalidResponse},
  };
  for (const auto& [answer, code] : faults) {
    try {
      CloudOcrResponseParser::parse(answer);
      ADD_FAILURE() << answer;
    } catch (const CloudOcrFailure& f) {
      EXPECT_EQ(f.code(), code) << answer;
    }
  }
}

}  // namespace
}  // namespace app
