// The window's cloud translation through its gateway's own cloud service to a loopback provider
// that answers, fails and stays silent.
#include <gtest/gtest.h>

#include "app/core/ai/gateway/testing/gateway_test_support.h"
#include "app/features/translation/translation_controller.h"
#include "app/features/translation/translation_test_gateway.h"
#include "common/wait_for_task.h"
#include "tests/support/http/loopback_http_server.h"

namespace app {
using tolvane::test::HttpReply;
using tolvane::test::LoopbackHttpServer;
namespace {

using common::Json;
using common::waitForTask;
using testing::ScriptedMainWindow;

QByteArray answer(const std::string& text) {
  const std::string content =
      Json{{"translatedText", text}, {"detectedSourceLanguage", "zh"}, {"warnings", Json::array({"w", ""})}}.dump();
  return QByteArray::fromStdString(
      Json{{"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", content}}}}})}}.dump());
}

class TranslationCloudPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys.keys[QStringLiteral("p")] = QStringLiteral("sk-cloud");
    main.installDefaults();
    main.registry.add(MessageName{"aiChat.configRequested"}, [this](MessageContext) -> QCoro::Task<Json> {
      Json catalog = {{"providers", Json::array({Json{{"id", "p"},
                                                      {"name", "Loopback"},
                                                      {"base_url", (server.baseUrl() + "/v1").toStdString()},
                                                      {"timeout_seconds", 1},
                                                      {"credential_ready", true},
                                                      {"models", Json::array({Json{{"id", "m"}, {"capabilities", {"textInput", "translation"}}}})}}})},
                      {"active_provider_id", "p"}};
      co_return catalog;
    });
    TranslationControllerDependencies d;
    d.gateway = &gateway;
    d.sourceEditDebounce = std::chrono::milliseconds(60000);
    controller = std::make_unique<TranslationController>(std::move(d));
    waitForTask(controller->initialized());
    ToolInput input;
    input.assetId = QStringLiteral("text-1");
    input.kind = ToolInputKind::text;
    input.text = QStringLiteral("你好，世界。");
    waitForTask(controller->acceptInput(input));
  }
  void retranslate() {
    controller->editSource(controller->state().editedSourceText + QStringLiteral(" "));
    waitForTask(controller->translate());
  }

  LoopbackHttpServer server;
  ScriptedMainWindow main;
  ai::testing::MemoryKeys keys;
  TranslationGateway gateway{main.call(), &keys};
  std::unique_ptr<TranslationController> controller;
};

TEST_F(TranslationCloudPathTest, AnswersFailuresAndSilence) {
  server.enqueue(HttpReply::json(200, answer("Hello, world.")));
  waitForTask(controller->selectCloudModel("p", "m", QStringLiteral("Model M")));
  const TranslationState& s = controller->state();
  ASSERT_EQ(s.status, TranslationStatus::success) << s.error.value_or(QString()).toStdString();
  EXPECT_EQ(s.machineTranslation, "Hello, world.");
  EXPECT_EQ(s.effectiveModelId, "cloud:p:m");
  EXPECT_EQ(s.detectedLanguageCode, "zh-Hans");
  EXPECT_EQ(s.detectedLanguage, "简体中文");
  EXPECT_EQ(s.languageDetectionMethod, "cloudModel");
  EXPECT_EQ(s.qualityWarning, "w") << "empty warnings are left out";
  EXPECT_EQ(s.provenanceTargetLanguage, "en");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].headers.value("authorization"), "Bearer sk-cloud");
  EXPECT_TRUE(main.translations().empty()) << "nothing local was asked";

  server.enqueue(HttpReply::json(429, R"({"error":{"code":"rate_limit","message":"slow"}})"));
  retranslate();
  EXPECT_EQ(s.status, TranslationStatus::failed);
  EXPECT_EQ(s.error, "云端翻译请求过于频繁，请稍后重试。");
  EXPECT_EQ(s.requestFailureStatusCode, 429);
  EXPECT_TRUE(s.requestFailureResponseBody.has_value());
  EXPECT_EQ(s.cloudFailureCode, "rate_limit");

  HttpReply silent;
  silent.silent = true;
  server.enqueue(silent);
  retranslate();
  EXPECT_EQ(s.status, TranslationStatus::failed);
  EXPECT_EQ(s.error, "云端翻译响应超时，请稍后重试。");
  EXPECT_FALSE(s.requestFailureStatusCode.has_value()) << "a failure without a response clears the stored one";
}

}  // namespace
}  // namespace app
